/*
 * Tests the conversion from times to seconds and back through table cases, including the special
 * times and the edge cases: rounding, NaN and values beyond the 64-bit range.
 */
#include "CoreMedia/CMTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CMTime, SecondsOfTimes) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        CMTime time;
        double seconds;  // NaN: not a number of seconds
    };
    const Case cases[] = {
        {"2.5 s", CMTimeMake(5, 2), 2.5},
        {"0.99 s", CMTimeMake(99, 100), 0.99},
        {"-0.05 s", CMTimeMake(-5, 100), -0.05},
        {"zero", kCMTimeZero, 0.0},
        {"no timescale", CMTimeMake(1, 0), NAN},
        {"invalid", kCMTimeInvalid, NAN},
        {"indefinite", kCMTimeIndefinite, NAN},
        {"+infinity", kCMTimePositiveInfinity, inf},
        {"-infinity", kCMTimeNegativeInfinity, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NaN never compares equal, so expected NaNs are checked with isnan rather than EXPECT_EQ.
        if (std::isnan(c.seconds))
            EXPECT_TRUE(std::isnan(CMTimeGetSeconds(c.time)));
        else
            EXPECT_EQ(CMTimeGetSeconds(c.time), c.seconds);
    }
}

TEST(CMTime, TimesFromSeconds) {
    const CMTime t = CMTimeMakeWithSeconds(1.5, 600);
    EXPECT_EQ(t.value, 900);
    EXPECT_EQ(t.timescale, 600);
    EXPECT_TRUE(CMTIME_IS_NUMERIC(t));
    // 0.001 × 30 = 0.03 rounds to 0 units, so the rounded flag must be set.
    EXPECT_TRUE(CMTimeMakeWithSeconds(0.001, 30).flags & kCMTimeFlags_HasBeenRounded);
    EXPECT_FALSE(CMTIME_IS_VALID(CMTimeMakeWithSeconds(NAN, 600)));
    // 1e300 × 600 is beyond 2^63 units, so it saturates to an infinity of the same sign.
    EXPECT_EQ(CMTimeGetSeconds(CMTimeMakeWithSeconds(1e300, 600)), std::numeric_limits<double>::infinity());
    EXPECT_EQ(CMTimeGetSeconds(CMTimeMakeWithSeconds(-1e300, 600)), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(CMTIME_IS_NUMERIC(kCMTimePositiveInfinity));
}

}  // namespace
