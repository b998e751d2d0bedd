// What the Metal stand-in's tests share: a float render target whose counts start from zero.
#pragma once

#include <vector>

#include "Metal/Metal.h"

// An RGBA float texture that can be drawn into, read and written by shaders, zeroed (a new
// texture's contents are undefined).
inline MTLTexturePtr zeroedFloatTarget(const MTLDevicePtr& device, uint64_t width, uint64_t height) {
    auto descriptor =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA32Float, width, height, false);
    descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite;
    auto texture = device->newTextureWithDescriptor(descriptor);
    const std::vector<uint8_t> zeros(texture->bytesPerRow() * height);
    texture->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, zeros.data(), texture->bytesPerRow());
    return texture;
}
