/*
 * Builds and reads media times as value / timescale with flag bits. Construction rejects
 * non-positive timescales by returning the invalid time. Seconds are rounded to whole units and
 * saturate to the infinities. Reading back gives NaN for invalid or indefinite times.
 */
#include "CoreMedia/CMTime.h"

#include <cmath>
#include <limits>

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale) {
    if (timescale <= 0) return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return kCMTimeInvalid;
    // The product is rounded to a whole number of units, for example 1.5 s at 600 gives 900.
    const double units = std::nearbyint(seconds * static_cast<double>(preferredTimescale));
    // 2^63 is the first double beyond the 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // Values too large for a 64-bit value become an infinity instead of overflowing the cast;
    // 1e300 s at 600 is one such value.
    if (units >= kLimit) return kCMTimePositiveInfinity;
    if (units < -kLimit) return kCMTimeNegativeInfinity;
    CMTime time{static_cast<CMTimeValue>(units), preferredTimescale, kCMTimeFlags_Valid, 0};
    // Rounding is flagged when it changed the value, for example 0.001 s at 30 gives 0.03, which
    // rounds to 0 units.
    if (units != seconds * static_cast<double>(preferredTimescale)) time.flags |= kCMTimeFlags_HasBeenRounded;
    return time;
}

double CMTimeGetSeconds(CMTime time) {
    if (!CMTIME_IS_VALID(time) || (time.flags & kCMTimeFlags_Indefinite) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    if ((time.flags & kCMTimeFlags_PositiveInfinity) != 0) return std::numeric_limits<double>::infinity();
    if ((time.flags & kCMTimeFlags_NegativeInfinity) != 0) return -std::numeric_limits<double>::infinity();
    // A valid time whose timescale is not positive has no number of seconds, so it gives NaN
    // rather than dividing by zero.
    if (time.timescale <= 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / static_cast<double>(time.timescale);
}
