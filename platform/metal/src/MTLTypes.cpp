#include "Metal/MTLTypes.h"

#include <array>
#include <cstring>

namespace {

// Each format's pixels are laid out as those of its surface format, which knows their size.
struct FormatInfo {
    MTLPixelFormat format;
    OSType surfaceFormat;
};
constexpr FormatInfo kFormats[] = {
    {MTLPixelFormatBGRA8Unorm, kCVPixelFormatType_32BGRA},
    {MTLPixelFormatRGBA16Float, kCVPixelFormatType_64RGBAHalf},
    {MTLPixelFormatRGBA32Float, kCVPixelFormatType_128RGBAFloat},
};

}  // namespace

std::optional<size_t> MTLPixelFormatBytesPerPixel(MTLPixelFormat format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return IOSurfaceBytesPerElementOfPixelFormat(info.surfaceFormat);
    return std::nullopt;
}

std::optional<MTLPixelFormat> MTLPixelFormatOfSurfaceFormat(OSType surfaceFormat) {
    for (const FormatInfo& info : kFormats)
        if (info.surfaceFormat == surfaceFormat) return info.format;
    return std::nullopt;
}

uint16_t MTLFloatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude - 0x38800000u < 0x477ff000u - 0x38800000u) {
        // A normal half, the common case, without a branch on the rounding: adding just under half
        // a step, plus the kept lowest bit, carries exactly when the rest rounds up (ties to even).
        // A carry moves into the exponent, as it should.
        const uint32_t odd = (magnitude >> 13) & 1u;
        return static_cast<uint16_t>(sign | ((magnitude - ((127u - 15u) << 23) + 0xfffu + odd) >> 13));
    }
    if (magnitude >= 0x7f800000u) {  // infinity or NaN (NaN stays a quiet NaN)
        return static_cast<uint16_t>(sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x200u | ((magnitude >> 13) & 0x3ffu) : 0u));
    }
    if (magnitude >= 0x477ff000u) return static_cast<uint16_t>(sign | 0x7c00u);  // 65520 and up round to infinity
    if (magnitude >= 0x38800000u) {                                              // a normal half
        const uint32_t mantissa = magnitude & 0x7fffffu;
        uint32_t half = ((((magnitude >> 23) - 127u + 15u)) << 10) | (mantissa >> 13);
        const uint32_t rest = mantissa & 0x1fffu;
        if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // a carry moves into the exponent
        return static_cast<uint16_t>(sign | half);
    }
    if (magnitude <= 0x33000000u) return static_cast<uint16_t>(sign);  // 2^-25 and below round to zero
    // A subnormal half: units of 2^-24.
    const uint32_t mantissa = (magnitude & 0x7fffffu) | 0x800000u;
    const uint32_t shift = 126u - (magnitude >> 23);
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1u);
    const uint32_t halfway = 1u << (shift - 1u);
    if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
    return static_cast<uint16_t>(sign | half);
}

float MTLHalfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    const uint32_t mantissa = half & 0x3ffu;
    uint32_t bits;
    if (exponent == 0) {
        const float magnitude = static_cast<float>(mantissa) * 5.9604644775390625e-8f;  // 2^-24
        return sign ? -magnitude : magnitude;
    }
    if (exponent == 31) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent - 15u + 127u) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {

// The 256 channel values of 8-bit unorm bytes (byte / 255, as MTLUnorm8ToFloat divides), looked
// up rather than divided; made by the compiler, so that they exist before any code runs.
constexpr std::array<float, 256> kUnormValues = [] {
    std::array<float, 256> values{};
    for (unsigned byte = 0; byte < 256; ++byte) values[byte] = static_cast<float>(byte) / 255.0f;
    return values;
}();

}  // namespace

MTLFloat4 MTLLoadPixel(MTLPixelFormat format, const void* pixel) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: {
        const auto* p = static_cast<const uint8_t*>(pixel);
        const float* value = kUnormValues.data();
        return {value[p[2]], value[p[1]], value[p[0]], value[p[3]]};
    }
    case MTLPixelFormatRGBA16Float: {
        uint16_t h[4];
        std::memcpy(h, pixel, sizeof h);
        return {MTLHalfToFloat(h[0]), MTLHalfToFloat(h[1]), MTLHalfToFloat(h[2]), MTLHalfToFloat(h[3])};
    }
    case MTLPixelFormatRGBA32Float: {
        float f[4];
        std::memcpy(f, pixel, sizeof f);
        return {f[0], f[1], f[2], f[3]};
    }
    default:
        return {};
    }
}

void MTLStorePixel(MTLPixelFormat format, void* pixel, MTLFloat4 colour) {
    switch (format) {
    case MTLPixelFormatBGRA8Unorm: {
        auto* p = static_cast<uint8_t*>(pixel);
        p[0] = MTLFloatToUnorm8(colour.b);
        p[1] = MTLFloatToUnorm8(colour.g);
        p[2] = MTLFloatToUnorm8(colour.r);
        p[3] = MTLFloatToUnorm8(colour.a);
        return;
    }
    case MTLPixelFormatRGBA16Float: {
        const uint16_t h[4] = {MTLFloatToHalf(colour.r), MTLFloatToHalf(colour.g), MTLFloatToHalf(colour.b),
                               MTLFloatToHalf(colour.a)};
        std::memcpy(pixel, h, sizeof h);
        return;
    }
    case MTLPixelFormatRGBA32Float: {
        const float f[4] = {colour.r, colour.g, colour.b, colour.a};
        std::memcpy(pixel, f, sizeof f);
        return;
    }
    default:
        return;
    }
}
