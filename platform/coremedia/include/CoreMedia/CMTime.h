// A media time as a rational number of seconds: `value` / `timescale`, with flags for the
// special times (invalid, positive and negative infinity, indefinite).
//
//   CMTime t = CMTimeMake(99, 100);                     // 0.99 s
//   CMTimeGetSeconds(t);                                // 0.99
//   CMTimeGetSeconds(kCMTimeInvalid);                   // NaN
//   CMTimeGetSeconds(kCMTimePositiveInfinity);          // +infinity
#pragma once

#include <cstdint>

using CMTimeValue = int64_t;
using CMTimeScale = int32_t;
using CMTimeEpoch = int64_t;
using CMTimeFlags = uint32_t;

enum : CMTimeFlags {
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
};

struct CMTime {
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    CMTimeFlags flags = 0;
    CMTimeEpoch epoch = 0;
};

inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};
inline constexpr CMTime kCMTimeNegativeInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};
inline constexpr CMTime kCMTimeIndefinite{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};

// value / timescale seconds; a timescale of 0 or less gives an invalid time.
CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// The time nearest to `seconds` in units of 1 / preferredTimescale. NaN gives an invalid time,
// an infinity (or a value beyond 64 bits of units) the infinity of its sign.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// The time in seconds: NaN for an invalid or indefinite time, +-infinity for the infinities.
double CMTimeGetSeconds(CMTime time);

inline bool CMTIME_IS_VALID(CMTime time) { return (time.flags & kCMTimeFlags_Valid) != 0; }
inline bool CMTIME_IS_NUMERIC(CMTime time) {
    return (time.flags & (kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity |
                          kCMTimeFlags_Indefinite)) == kCMTimeFlags_Valid;
}
