// The frame picture of a surface gives, for every pixel, the bytes of the plain per-pixel
// arithmetic below (kept here as the reference): all half floats, a broad table of floats with
// the values where rounding turns, every 8-bit pair, and widths that end between vector groups,
// with the baseline vector code and with the widest this processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "FxHost/SurfacePicture.h"
#include "IOSurface/IOSurface.h"

namespace {

using surface_picture_detail::Instructions;

// The reference: a half as a float, exactly.
float referenceHalfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    const uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0) {
        const float magnitude = static_cast<float>(mantissa) * 5.9604644775390625e-8f;
        return sign ? -magnitude : magnitude;
    }
    const uint32_t bits = exponent == 31 ? sign | 0x7f800000u | (mantissa << 13)
                                         : sign | ((exponent - 15u + 127u) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint8_t referenceByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// The reference for one float pixel r, g, b, a.
std::array<uint8_t, 4> referenceStraight(const float c[4]) {
    const float alpha = std::clamp(c[3], 0.0f, 1.0f);
    const float divide = alpha > 0 ? alpha : 1.0f;
    return {referenceByte(c[0] / divide), referenceByte(c[1] / divide), referenceByte(c[2] / divide),
            referenceByte(alpha)};
}

std::array<uint8_t, 4> referenceStraightBgra(const uint8_t* in) {
    const unsigned alpha = in[3];
    if (alpha == 255 || alpha == 0) return {in[2], in[1], in[0], uint8_t(alpha)};
    const auto divide = [alpha](unsigned c) { return uint8_t(std::min(255u, (c * 510 + alpha) / (2 * alpha))); };
    return {divide(in[2]), divide(in[1]), divide(in[0]), uint8_t(alpha)};
}

float floatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A surface of `format` that holds the given pixels (channel values in memory order) in rows of
// `width`, and the picture pictureOfSurface makes of it.
template <class Channel>
std::shared_ptr<IOSurface> surfaceOf(OSType format, const std::vector<std::array<Channel, 4>>& pixels, size_t width) {
    const size_t height = (pixels.size() + width - 1) / width;
    auto surface = IOSurface::create(format, int32_t(width), int32_t(height));
    for (size_t i = 0; i < width * height; ++i) {
        const std::array<Channel, 4> pixel = i < pixels.size() ? pixels[i] : std::array<Channel, 4>{};
        std::memcpy(static_cast<uint8_t*>(surface->baseAddress()) + (i / width) * surface->bytesPerRow() +
                        (i % width) * sizeof pixel,
                    pixel.data(), sizeof pixel);
    }
    return surface;
}

// Compares every pixel of the picture with the reference; stops after a few differences.
template <class Channel, class Reference>
void expectReference(OSType format, const std::vector<std::array<Channel, 4>>& pixels, size_t width,
                     Reference reference) {
    const auto surface = surfaceOf(format, pixels, width);
    std::vector<std::array<uint8_t, 4>> expected(pixels.size());
    std::transform(pixels.begin(), pixels.end(), expected.begin(), reference);
    for (const auto instructions : {Instructions::Baseline, Instructions::Best}) {
        SCOPED_TRACE(instructions == Instructions::Best ? "best vectors" : "baseline vectors");
        const RgbaImage picture = surface_picture_detail::pictureOfSurface(*surface, instructions);
        ASSERT_EQ(picture.width, int32_t(surface->width()));
        ASSERT_EQ(picture.height, int32_t(surface->height()));
        int differences = 0;
        for (size_t i = 0; i < pixels.size() && differences < 5; ++i) {
            const uint8_t* got = picture.at(int32_t(i % width), int32_t(i / width));
            const std::array<uint8_t, 4>& want = expected[i];
            if (!std::equal(want.begin(), want.end(), got)) {
                ++differences;
                ADD_FAILURE() << "pixel " << i << ": got " << int(got[0]) << " " << int(got[1]) << " " << int(got[2])
                              << " " << int(got[3]) << ", the reference gives " << int(want[0]) << " " << int(want[1])
                              << " " << int(want[2]) << " " << int(want[3]);
            }
        }
    }
    // The plain entry point takes the best.
    EXPECT_EQ(pictureOfSurface(*surface).pixels,
              surface_picture_detail::pictureOfSurface(*surface, Instructions::Best).pixels);
}

std::array<uint8_t, 4> referenceOfHalves(const std::array<uint16_t, 4>& h) {
    const float c[4] = {referenceHalfToFloat(h[0]), referenceHalfToFloat(h[1]), referenceHalfToFloat(h[2]),
                        referenceHalfToFloat(h[3])};
    return referenceStraight(c);
}

std::array<uint8_t, 4> referenceOfFloats(const std::array<float, 4>& f) { return referenceStraight(f.data()); }

std::array<uint8_t, 4> referenceOfBgra(const std::array<uint8_t, 4>& p) { return referenceStraightBgra(p.data()); }

// Alpha values where the arithmetic changes course: none, negative, subnormal, tiny, the
// smallest normal, around one half, just below and at one, above one, infinities and NaN.
const std::vector<uint16_t>& specialAlphaHalves() {
    static const std::vector<uint16_t> kAlphas = {0x0000, 0x8000, 0x0001, 0x0002, 0x03ff, 0x0400, 0x0401, 0x1000,
                                                  0x2000, 0x2e66, 0x3400, 0x37ff, 0x3800, 0x3801, 0x3bfe, 0x3bff,
                                                  0x3c00, 0x3c01, 0x4000, 0x7bff, 0x7c00, 0xfc00, 0x7c01, 0x7e00,
                                                  0xfe00, 0xbc00, 0xb800, 0x8001};
    return kAlphas;
}

TEST(SurfacePicture, EveryHalfColourUnderEachAlphaOfATableGivesTheReferenceBytes) {
    // Every half value in each colour channel (in a different order per channel), under the
    // special alphas and a spread of all others.
    std::vector<uint16_t> alphas = specialAlphaHalves();
    for (uint32_t a = 0; a <= 0xffff; a += 509) alphas.push_back(uint16_t(a));
    for (const uint16_t alpha : alphas) {
        SCOPED_TRACE("alpha half " + std::to_string(alpha));
        std::vector<std::array<uint16_t, 4>> pixels(65536);
        for (uint32_t h = 0; h <= 0xffff; ++h)
            pixels[h] = {uint16_t(h), uint16_t(h ^ 0x8000u), uint16_t(h * 40503u), alpha};
        expectReference(kCVPixelFormatType_64RGBAHalf, pixels, 256, referenceOfHalves);
    }
}

TEST(SurfacePicture, EveryHalfAlphaWithColoursAtAndJustBelowItGivesTheReferenceBytes) {
    // c = a gives 1 unless rounding says otherwise; c one step below a and c about half of a sit
    // where a division's rounding decides the byte.
    std::vector<std::array<uint16_t, 4>> pixels;
    for (uint32_t a = 0; a <= 0xffff; ++a)
        pixels.push_back({uint16_t(a), uint16_t(a - 1), uint16_t(a >= 0x0400 ? a - 0x0400 : a / 2), uint16_t(a)});
    expectReference(kCVPixelFormatType_64RGBAHalf, pixels, 1000, referenceOfHalves);
}

// Floats where the conversion can go astray: signed zeros, subnormals, the limits, NaN, and
// around each of the 256 rounding points (k + 0.5) / 255, with their neighbours.
std::vector<float> specialFloats() {
    std::vector<float> values = {0.0f, -0.0f, floatOfBits(1), floatOfBits(0x007fffff), floatOfBits(0x00800000),
                                 1e-30f, 1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), 2.0f,
                                 255.0f, 1e30f, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 floatOfBits(0x7f800001), -1.0f, -1e-30f, 0.5f};
    for (int k = 0; k < 256; ++k) {
        float point = (float(k) + 0.5f) / 255.0f;
        for (int step = 0; step < 3; ++step) point = std::nextafter(point, 0.0f);
        for (int step = 0; step < 7; ++step, point = std::nextafter(point, 2.0f)) values.push_back(point);
    }
    return values;
}

TEST(SurfacePicture, FloatsOfABroadTableGiveTheReferenceBytes) {
    const std::vector<float> values = specialFloats();
    std::vector<std::array<float, 4>> pixels;
    // Each special value as a colour under each special value as alpha, in every colour channel.
    for (size_t a = 0; a < values.size(); a += 3)
        for (size_t c = 0; c < values.size(); ++c)
            pixels.push_back({values[c], values[(c + 1) % values.size()], values[(c + 7) % values.size()], values[a]});
    // Premultiplied colours at random (c <= a), and random bit patterns.
    std::mt19937 random(18);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 200000; ++i) {
        const float a = unit(random);
        pixels.push_back({unit(random) * a, unit(random) * a, unit(random) * a, a});
    }
    for (int i = 0; i < 200000; ++i)
        pixels.push_back({floatOfBits(uint32_t(random())), floatOfBits(uint32_t(random())),
                          floatOfBits(uint32_t(random())), floatOfBits(uint32_t(random()))});
    expectReference(kCVPixelFormatType_128RGBAFloat, pixels, 1024, referenceOfFloats);
}

TEST(SurfacePicture, EveryBgraColourAndAlphaGivesTheReferenceBytes) {
    std::vector<std::array<uint8_t, 4>> pixels;
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c) pixels.push_back({uint8_t(c), uint8_t(255 - c), uint8_t(c * 7), uint8_t(a)});
    expectReference(kCVPixelFormatType_32BGRA, pixels, 512, referenceOfBgra);
}

// Widths that leave pixels after the last group of several, one row or many, a frame's size.
TEST(SurfacePicture, EveryWidthAndHeightIsConvertedWhole) {
    struct Size {
        size_t width, height;
    };
    const Size sizes[] = {{1, 1}, {3, 2}, {5, 7}, {7, 1}, {13, 300}, {1, 2000}, {1920, 1080}};
    std::mt19937 random(7);
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        std::vector<std::array<uint16_t, 4>> halves(size.width * size.height);
        std::vector<std::array<float, 4>> floats(size.width * size.height);
        for (size_t i = 0; i < halves.size(); ++i) {
            // Mostly opaque, as frames are, with some partly transparent pixels.
            const uint16_t alpha = random() % 4 ? 0x3c00 : uint16_t(random() % 0x3c00);
            halves[i] = {uint16_t(random()), uint16_t(random() % 0x3c00), uint16_t(random() % 0x3c00), alpha};
            floats[i] = {referenceHalfToFloat(halves[i][0]), referenceHalfToFloat(halves[i][1]),
                         referenceHalfToFloat(halves[i][2]), referenceHalfToFloat(alpha)};
        }
        expectReference(kCVPixelFormatType_64RGBAHalf, halves, size.width, referenceOfHalves);
        expectReference(kCVPixelFormatType_128RGBAFloat, floats, size.width, referenceOfFloats);
    }
}

}  // namespace
