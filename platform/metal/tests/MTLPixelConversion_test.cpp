// The texel conversions give the bits of the plain arithmetic below (kept here as the reference):
// every half, every 8-bit channel, every float whose half is subnormal and, for all other floats,
// every exponent and leading mantissa with the low bits where rounding turns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "Metal/MTLTypes.h"

namespace {

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t referenceFloatToHalf(float value) {
    const uint32_t bits = bitsOf(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u)
        return uint16_t(sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x200u | ((magnitude >> 13) & 0x3ffu) : 0u));
    if (magnitude >= 0x477ff000u) return uint16_t(sign | 0x7c00u);
    if (magnitude >= 0x38800000u) {
        const uint32_t mantissa = magnitude & 0x7fffffu;
        uint32_t half = (((magnitude >> 23) - 127u + 15u) << 10) | (mantissa >> 13);
        const uint32_t rest = mantissa & 0x1fffu;
        if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
        return uint16_t(sign | half);
    }
    if (magnitude <= 0x33000000u) return uint16_t(sign);
    const uint32_t mantissa = (magnitude & 0x7fffffu) | 0x800000u;
    const uint32_t shift = 126u - (magnitude >> 23);
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1u);
    const uint32_t halfway = 1u << (shift - 1u);
    if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
    return uint16_t(sign | half);
}

uint32_t referenceHalfToFloatBits(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    const uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0) {
        const float magnitude = float(mantissa) * 5.9604644775390625e-8f;
        return bitsOf(sign ? -magnitude : magnitude);
    }
    if (exponent == 31) return sign | 0x7f800000u | (mantissa << 13);
    return sign | ((exponent - 15u + 127u) << 23) | (mantissa << 13);
}

// Compares the half of each float with the reference's; stops after a few differences.
class FloatsToHalves {
public:
    void check(uint32_t bits) {
        const uint16_t got = MTLFloatToHalf(floatOfBits(bits)), want = referenceFloatToHalf(floatOfBits(bits));
        if (got != want && ++differences_ <= 5)
            ADD_FAILURE() << std::hex << "float bits 0x" << bits << ": half 0x" << got << ", the reference gives 0x"
                          << want;
    }

private:
    int differences_ = 0;
};

TEST(MTLPixelConversion, FloatsWhoseHalfIsSubnormalOrSmallestNormalGiveTheReferenceHalf) {
    // Exponents 101 to 113: below the smallest subnormal to just past the smallest normal half,
    // with every mantissa, where the rounding point moves with the exponent.
    FloatsToHalves halves;
    for (uint32_t bits = 101u << 23; bits < 114u << 23; ++bits) {
        halves.check(bits);
        if ((bits & 0xfffff) == 0) halves.check(bits | 0x80000000u);
    }
}

TEST(MTLPixelConversion, FloatsOfEveryExponentAndLeadingMantissaGiveTheReferenceHalf) {
    // The ten mantissa bits a half keeps, under every exponent and both signs, with the thirteen
    // bits it drops at zero, one, just below, at and just above half a step, and all ones; NaN
    // payloads and the largest values included.
    const uint32_t rests[] = {0x0000, 0x0001, 0x0fff, 0x1000, 0x1001, 0x1fff, 0x0800, 0x1800};
    FloatsToHalves halves;
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t kept = 0; kept < 1024; ++kept)
                for (const uint32_t rest : rests) halves.check(sign << 31 | exponent << 23 | kept << 13 | rest);
    std::mt19937 random(16);
    for (int i = 0; i < 1000000; ++i) halves.check(uint32_t(random()));
}

TEST(MTLPixelConversion, EveryHalfGivesTheReferenceFloatBitForBit) {
    for (uint32_t half = 0; half <= 0xffff; ++half) {
        const uint32_t got = bitsOf(MTLHalfToFloat(uint16_t(half))), want = referenceHalfToFloatBits(uint16_t(half));
        ASSERT_EQ(got, want) << std::hex << "half 0x" << half;
    }
}

TEST(MTLPixelConversion, PixelsLoadAndStoreAsTheirChannelsConvert) {
    // Every byte in every 8-bit channel loads as byte / 255, in r, g, b, a order.
    for (unsigned byte = 0; byte < 256; ++byte) {
        const uint8_t bgra[4] = {uint8_t(byte), uint8_t(255 - byte), uint8_t(byte ^ 0x5a), uint8_t(byte * 3)};
        const MTLFloat4 c = MTLLoadPixel(MTLPixelFormatBGRA8Unorm, bgra);
        EXPECT_EQ(bitsOf(c.b), bitsOf(float(bgra[0]) / 255.0f));
        EXPECT_EQ(bitsOf(c.g), bitsOf(float(bgra[1]) / 255.0f));
        EXPECT_EQ(bitsOf(c.r), bitsOf(float(bgra[2]) / 255.0f));
        EXPECT_EQ(bitsOf(c.a), bitsOf(float(bgra[3]) / 255.0f));
    }
    // Every half in every channel, and back: a half's float stores as that half (NaN as itself
    // quieted).
    for (uint32_t half = 0; half <= 0xffff; ++half) {
        const uint16_t in[4] = {uint16_t(half), uint16_t(half ^ 0x8000), uint16_t(half * 40503u), uint16_t(~half)};
        const MTLFloat4 c = MTLLoadPixel(MTLPixelFormatRGBA16Float, in);
        const float channels[4] = {c.r, c.g, c.b, c.a};
        uint16_t out[4];
        MTLStorePixel(MTLPixelFormatRGBA16Float, out, c);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(bitsOf(channels[k]), referenceHalfToFloatBits(in[k])) << "half " << in[k];
            ASSERT_EQ(out[k], referenceFloatToHalf(channels[k])) << "half " << in[k];
        }
    }
}

}  // namespace
