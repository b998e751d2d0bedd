// Double to 32-bit integer conversions that are defined for every input.
//
// A plain static_cast of a double outside the int32_t range (or of a NaN) is undefined, and the
// values that reach these casts come from track data and user speeds that nothing bounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qw {

// Truncates toward zero inside the int32_t range; beyond it saturates to the nearer limit,
// and a NaN becomes 0.
inline int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace qw
