// The shader functions that bundles registered, by bundle path.
#pragma once

#include <memory>
#include <string>
#include <vector>

class MTLFunction;

namespace mtl_detail {

std::vector<std::shared_ptr<MTLFunction>> registeredFunctions(const std::string& bundlePath);

}  // namespace mtl_detail
