// Parameter flags as the host takes them: a set of bits passed as one number (0: none).
#pragma once

#include <cstdint>

using FxParameterFlags = uint32_t;
