/*
 * Checks float-to-half and half-to-float conversion, per-format pixel load and store, and the
 * format size and surface-format lookups against fixed expected bits. Known cases pin the rounding
 * edges of half conversion, and an exhaustive loop checks that each non-NaN half survives a trip
 * through float. The pixel tests store one colour in each of the three formats and read it back,
 * checking the stored bytes for the two packed formats. Eight-bit stores are also checked for
 * clamping, rounding and NaN.
 */
#include "Metal/MTLTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Builds a float from exact bits, so cases at subnormal and tie boundaries can be written
// precisely.
float bitsToFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(MTLHalf, ConvertsKnownValues) {
    struct Case {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {0.5f, 0x3800},
        {65504.0f, 0x7bff},                      // the largest half
        {65519.0f, 0x7bff},                      // rounds down to it
        {65520.0f, 0x7c00},                      // the tie rounds to even: infinity
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {bitsToFloat(0x33800000), 0x0001},       // 2^-24, the smallest subnormal
        {bitsToFloat(0x33000000), 0x0000},       // 2^-25 ties to even: zero
        {bitsToFloat(0x33c00000), 0x0002},       // 1.5 x 2^-24 ties to even: 2
        {bitsToFloat(0x38800000), 0x0400},       // 2^-14, the smallest normal
        {1.0f + bitsToFloat(0x3a000000), 0x3c00},  // 1 + 2^-11 ties to even: 1
        {1.0f + 3 * bitsToFloat(0x3a000000), 0x3c02},  // 1 + 3 x 2^-11 ties to even: 1 + 2^-9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MTLFloatToHalf(c.value), c.half);
    }
    // NaN must come out with an all-ones exponent and a nonzero mantissa, so it stays NaN instead
    // of turning into infinity.
    EXPECT_EQ(MTLFloatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x7c00, 0x7c00);
    EXPECT_NE(MTLFloatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x03ff, 0);
}

TEST(MTLHalf, EveryHalfSurvivesTheRoundTrip) {
    for (uint32_t bits = 0; bits <= 0xffff; ++bits) {
        const auto half = static_cast<uint16_t>(bits);
        const float value = MTLHalfToFloat(half);
        // NaN halves are skipped; the check still covers both zeros, the subnormals and both
        // infinities.
        if (std::isnan(value)) continue;
        ASSERT_EQ(MTLFloatToHalf(value), half) << std::hex << bits;
    }
}

TEST(MTLPixel, LoadsAndStoresEachFormat) {
    const MTLFloat4 colour{1.0f, 0.5f, 0.25f, 0.75f};
    uint8_t pixel[16] = {};

    MTLStorePixel(MTLPixelFormatBGRA8Unorm, pixel, colour);
    const uint8_t bgra[4] = {64, 128, 255, 191};  // 0.25 x 255 = 63.75, 0.5 x 255 = 127.5, 0.75 x 255 = 191.25
    EXPECT_EQ(0, std::memcmp(pixel, bgra, 4));
    const MTLFloat4 loaded = MTLLoadPixel(MTLPixelFormatBGRA8Unorm, pixel);
    // Red was stored as byte 255 at index 2, so it loads as exactly 1; each other channel loads as
    // its byte over 255.
    EXPECT_EQ(loaded, (MTLFloat4{1.0f, 128 / 255.0f, 64 / 255.0f, 191 / 255.0f}));

    MTLStorePixel(MTLPixelFormatRGBA16Float, pixel, colour);
    const uint16_t halves[4] = {0x3c00, 0x3800, 0x3400, 0x3a00};
    EXPECT_EQ(0, std::memcmp(pixel, halves, 8));
    // All four values are exact in half, so loading gives the colour back unchanged.
    EXPECT_EQ(MTLLoadPixel(MTLPixelFormatRGBA16Float, pixel), colour);

    MTLStorePixel(MTLPixelFormatRGBA32Float, pixel, colour);
    EXPECT_EQ(MTLLoadPixel(MTLPixelFormatRGBA32Float, pixel), colour);
}

TEST(MTLPixel, EightBitChannelsClampAndRound) {
    struct Case {
        float value;
        uint8_t byte;
    };
    const Case cases[] = {{-1.0f, 0}, {0.0f, 0}, {1.0f / 510.0f, 1}, {0.999f, 255}, {2.0f, 255},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        uint8_t pixel[4];
        MTLStorePixel(MTLPixelFormatBGRA8Unorm, pixel, {c.value, 0, 0, 0});
        // Index 2 holds red in BGRA order. The 1/510 case lands exactly on half a step (0.5 of
        // 255ths) and must give 1, and NaN must give 0.
        EXPECT_EQ(pixel[2], c.byte) << c.value;
    }
    // Every byte comes back unchanged through a float.
    for (int byte = 0; byte < 256; ++byte) {
        const uint8_t in[4] = {static_cast<uint8_t>(byte), 0, 0, 0};
        uint8_t out[4];
        MTLStorePixel(MTLPixelFormatBGRA8Unorm, out, MTLLoadPixel(MTLPixelFormatBGRA8Unorm, in));
        // Index 0 is blue, so the byte must reappear in the channel it was loaded from.
        ASSERT_EQ(out[0], byte);
    }
}

TEST(MTLPixelFormat, SizesAndSurfaceFormats) {
    EXPECT_EQ(MTLPixelFormatBytesPerPixel(MTLPixelFormatBGRA8Unorm), 4u);
    EXPECT_EQ(MTLPixelFormatBytesPerPixel(MTLPixelFormatRGBA16Float), 8u);
    EXPECT_EQ(MTLPixelFormatBytesPerPixel(MTLPixelFormatRGBA32Float), 16u);
    // A value outside the three formats gives zero bytes per pixel.
    EXPECT_FALSE(MTLPixelFormatBytesPerPixel(static_cast<MTLPixelFormat>(70)));
    EXPECT_EQ(MTLPixelFormatOfSurfaceFormat(kCVPixelFormatType_32BGRA), MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(MTLPixelFormatOfSurfaceFormat(kCVPixelFormatType_64RGBAHalf), MTLPixelFormatRGBA16Float);
    EXPECT_EQ(MTLPixelFormatOfSurfaceFormat(kCVPixelFormatType_128RGBAFloat), MTLPixelFormatRGBA32Float);
    // A surface format with no mapping gives a false result.
    EXPECT_FALSE(MTLPixelFormatOfSurfaceFormat(IOSurfaceFourCharCode("2vuy")));
}

}  // namespace
