// The error that a command of a buffer reports when it cannot run as encoded.
#pragma once

#include <string>

#include "Foundation/NSError.h"

namespace mtl_detail {

NSErrorPtr invalidCommand(std::string description);

}  // namespace mtl_detail
