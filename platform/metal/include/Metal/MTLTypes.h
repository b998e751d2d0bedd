// Value types of the Metal stand-in: pixel formats (Metal's numbers), sizes and regions,
// viewports, clear colours, usages, and the pixel conversions that textures and shader functions
// share. A colour in a shader is an MTLFloat4 in r, g, b, a order whatever the memory order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "IOSurface/IOSurface.h"

enum MTLPixelFormat : uint64_t {
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatBGRA8Unorm = 80,     // 4 bytes: B, G, R, A, 0 to 255 for 0 to 1
    MTLPixelFormatRGBA16Float = 115,   // 8 bytes: R, G, B, A as IEEE half floats
    MTLPixelFormatRGBA32Float = 125,   // 16 bytes: R, G, B, A as floats
};

// Bytes per pixel of the three formats; nothing for any other value.
std::optional<size_t> MTLPixelFormatBytesPerPixel(MTLPixelFormat format);
// The Metal format of a surface's pixel format code ("BGRA" 80, "RGhA" 115, "RGfA" 125).
std::optional<MTLPixelFormat> MTLPixelFormatOfSurfaceFormat(OSType surfaceFormat);

struct MTLOrigin {
    uint64_t x = 0, y = 0, z = 0;
};
struct MTLSize {
    uint64_t width = 0, height = 0, depth = 0;
};
struct MTLRegion {
    MTLOrigin origin;
    MTLSize size;
};
inline MTLSize MTLSizeMake(uint64_t width, uint64_t height, uint64_t depth) { return {width, height, depth}; }
inline MTLRegion MTLRegionMake2D(uint64_t x, uint64_t y, uint64_t width, uint64_t height) {
    return {{x, y, 0}, {width, height, 1}};
}

struct MTLViewport {
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct MTLClearColor {
    double red = 0, green = 0, blue = 0, alpha = 0;
};
inline MTLClearColor MTLClearColorMake(double red, double green, double blue, double alpha) {
    return {red, green, blue, alpha};
}

using MTLTextureUsage = uint64_t;
enum : MTLTextureUsage {
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
};

enum MTLTextureType : uint64_t { MTLTextureType2D = 2 };
enum MTLLoadAction : uint64_t { MTLLoadActionDontCare = 0, MTLLoadActionLoad = 1, MTLLoadActionClear = 2 };
enum MTLStoreAction : uint64_t { MTLStoreActionDontCare = 0, MTLStoreActionStore = 1 };
enum MTLPrimitiveType : uint64_t {
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

struct MTLFloat4 {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const MTLFloat4&) const = default;
};

// IEEE half precision: round to nearest even, infinities and NaN kept.
uint16_t MTLFloatToHalf(float value);
float MTLHalfToFloat(uint16_t half);

// An 8-bit unorm channel as a float (byte / 255), and a float as an 8-bit channel: clamped to 0..1
// (NaN gives 0) and rounded to the nearest of the 256 steps.
inline float MTLUnorm8ToFloat(uint8_t byte) { return static_cast<float>(byte) / 255.0f; }
inline uint8_t MTLFloatToUnorm8(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// One pixel of `format` at `pixel` as r, g, b, a (8-bit channels become channel / 255).
MTLFloat4 MTLLoadPixel(MTLPixelFormat format, const void* pixel);
// Stores a colour as one pixel of `format`: 8-bit channels are clamped to 0..1 and rounded to
// the nearest of the 256 steps; the float formats keep what they can represent.
void MTLStorePixel(MTLPixelFormat format, void* pixel, MTLFloat4 colour);
