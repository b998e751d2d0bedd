// Doubles to integers, defined for every input. A plain static_cast of a double outside the
// target's range (or of a NaN) is undefined, and the values that reach these conversions come
// from track data, state documents and user speeds that nothing bounds. One name per rule:
//
//   saturatingInt32(3e10)   == INT32_MAX      // toward zero, then clamped to the range
//   lowBits<uint8_t>(300.5) == 44             // toward zero, then the low bits, as integers wrap
//   int32OrMin(3e10)        == INT32_MIN      // toward zero; what does not fit gives INT32_MIN
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace qw {

// Truncates toward zero inside the int32_t range; beyond it saturates to the nearer limit, and a
// NaN becomes 0.
inline int32_t saturatingInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Truncates toward zero and keeps the low bits of the whole number (its value modulo 2^32, then
// the target's width), the way an integer too wide for the target is narrowed; a NaN or an
// infinity becomes 0.
template <typename Int>
Int lowBits(double value) {
    static_assert(std::is_integral_v<Int> && sizeof(Int) <= 4);
    if (!std::isfinite(value)) return 0;
    // Within (-2^32, 2^32) the int64 conversion is exact and keeps the low 32 bits.
    const double low = std::fmod(std::trunc(value), 4294967296.0);
    return static_cast<Int>(static_cast<int64_t>(low));
}

// Truncates toward zero inside the int32_t range; anything else (NaN, infinities, huge values)
// gives INT32_MIN. The effect service's bridge converts colour channels and the engine's font size
// by this rule, because INT32_MIN is the one result that cannot pass for a good value: a channel
// that is not a number or lies far outside 0 to 1 packs to the byte 0 (saturating would give 255,
// a full channel), and a font size that no int32_t holds reads back as a negative size, which
// draws nothing, rather than as the largest size there is. (It is also the value that the x86-64
// truncating conversion instruction itself gives for these inputs.)
inline int32_t int32OrMin(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace qw
