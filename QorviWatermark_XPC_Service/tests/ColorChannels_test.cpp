/*
 * Checks the colour channel conversions. int32OrMin truncates and gives INT32_MIN for every value
 * that has no int32. channelByte keeps the low eight bits of the truncated product with 255, and
 * channelFraction reads a byte back as a single-precision quotient.
 */
#include "ColorChannels.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(ColorChannels, TruncatesTowardZeroAndGivesInt32MinWhereNothingFits) {
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {40.9, 40},
        {-0.5, 0},
        {-40.9, -40},
        {2147483647.9, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
        {kNaN, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qw::int32OrMin(c.value), c.expected);
    }
}

// Worked case: 0.7 * 255 is about 178.5 and truncates to 178. For -1.0, the product -255 in two's
// complement is 0xFFFFFF01, so only 0x01 survives.
TEST(ColorChannels, PacksTheLowEightBitsOfTheTruncatedProduct) {
    const struct {
        double channel;
        uint8_t byte;
    } cases[] = {
        {1.0, 255},
        {0.0, 0},
        {0.7, 178},
        {0.5, 127},     // 127.5 truncates, it does not round
        {0.999, 254},
        {-0.001, 0},    // -0.255 truncates to 0
        {-1.0, 1},      // -255 keeps 0x01
        {2.0, 254},     // 510 keeps 0xFE
        {1.5, 126},     // 382 keeps 0x7E
        {kNaN, 0},      // INT32_MIN keeps 0x00
        {kInf, 0},
        {1e300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(channelByte(c.channel), c.byte);
    }
}

TEST(ColorChannels, ReadsBytesBackInSinglePrecision) {
    EXPECT_EQ(channelFraction(255), 1.0);
    EXPECT_EQ(channelFraction(0), 0.0);
    for (int byte = 1; byte < 255; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(channelFraction(static_cast<uint8_t>(byte)),
                  static_cast<double>(static_cast<float>(byte) / 255.0f));
    }
    // Proves the division is done in float: 178/255 in double differs from the float quotient.
    EXPECT_NE(channelFraction(178), 178.0 / 255.0);
}
