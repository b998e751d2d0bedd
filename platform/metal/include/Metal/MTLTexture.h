// Two-dimensional textures of formats 80, 115 and 125, over memory of their own or over a
// surface's memory (then every write shows in the surface and the other way round).
//
//   auto descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
//       MTLPixelFormatBGRA8Unorm, w, h, false);
//   descriptor.usage = MTLTextureUsageShaderRead;
//   auto texture = device->newTextureWithDescriptor(descriptor);
//   texture->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, pixels, w * 4);
//
// Shader functions read and write pixels through readPixel/writePixel or whole rows through
// rowBytes. A texture takes no lock: as on a GPU, commands that write one texture while others
// read it must be ordered by their command buffers.
#pragma once

#include <cstdint>
#include <memory>

#include "Metal/MTLTypes.h"

class IOSurface;

struct MTLTextureDescriptor {
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatBGRA8Unorm;
    uint64_t width = 1;
    uint64_t height = 1;
    uint64_t depth = 1;
    uint64_t mipmapLevelCount = 1;
    MTLTextureUsage usage = MTLTextureUsageShaderRead;

    // Not mipmapped: one level. Mipmapped asks for the full chain, which this device refuses.
    static MTLTextureDescriptor texture2DDescriptorWithPixelFormat(MTLPixelFormat pixelFormat, uint64_t width,
                                                                   uint64_t height, bool mipmapped);
};

class MTLTexture {
public:
    // Use MTLDevice::newTextureWithDescriptor.
    MTLTexture(const MTLTextureDescriptor& descriptor, uint64_t deviceRegistryID);
    MTLTexture(const MTLTextureDescriptor& descriptor, uint64_t deviceRegistryID, std::shared_ptr<IOSurface> surface);
    MTLTexture(const MTLTexture&) = delete;
    MTLTexture& operator=(const MTLTexture&) = delete;

    MTLTextureType textureType() const { return MTLTextureType2D; }
    MTLPixelFormat pixelFormat() const { return pixelFormat_; }
    uint64_t width() const { return width_; }
    uint64_t height() const { return height_; }
    MTLTextureUsage usage() const { return usage_; }
    uint64_t deviceRegistryID() const { return deviceRegistryID_; }
    // The surface it wraps, if any.
    const std::shared_ptr<IOSurface>& iosurface() const { return surface_; }

    // Copies rows of `bytesPerRow` bytes from `bytes` into the region (level 0 only). A region
    // outside the texture, another level or too short rows change nothing and return false.
    bool replaceRegion(MTLRegion region, uint64_t mipmapLevel, const void* bytes, uint64_t bytesPerRow);
    // Copies the region out into rows of `bytesPerRow` bytes; false under the same conditions.
    bool getBytes(void* bytes, uint64_t bytesPerRow, MTLRegion region, uint64_t mipmapLevel) const;

    // For shader functions: rows of pixels in the texture's format.
    size_t bytesPerPixel() const { return bytesPerPixel_; }
    size_t bytesPerRow() const { return bytesPerRow_; }
    uint8_t* rowBytes(uint64_t y) { return base_ + y * bytesPerRow_; }
    const uint8_t* rowBytes(uint64_t y) const { return base_ + y * bytesPerRow_; }
    // Coordinates must lie inside the texture.
    MTLFloat4 readPixel(uint64_t x, uint64_t y) const {
        return MTLLoadPixel(pixelFormat_, rowBytes(y) + x * bytesPerPixel_);
    }
    void writePixel(MTLFloat4 colour, uint64_t x, uint64_t y) {
        MTLStorePixel(pixelFormat_, rowBytes(y) + x * bytesPerPixel_, colour);
    }
    // Nearest-texel sampling with coordinates clamped to the edge: (0, 0) is the top left
    // corner of the texture, (1, 1) the bottom right one.
    MTLFloat4 sampleNearest(float u, float v) const { return readPixel(texelOf(u, width_), texelOf(v, height_)); }
    // The texel that sampleNearest reads for a coordinate along a side of `size` texels.
    // Truncation is the floor for the positions that remain: below 1 texel all give texel 0.
    static uint64_t texelOf(float coordinate, uint64_t size) {
        const double position = static_cast<double>(coordinate) * static_cast<double>(size);
        if (!(position > 0.0)) return 0;  // NaN too
        return position >= static_cast<double>(size - 1) ? size - 1 : static_cast<uint64_t>(position);
    }

private:
    MTLTexture(const MTLTextureDescriptor& descriptor, uint64_t deviceRegistryID, size_t bytesPerRow,
               std::shared_ptr<uint8_t[]> ownMemory, const std::shared_ptr<IOSurface>& surface);

    MTLPixelFormat pixelFormat_;
    uint64_t width_;
    uint64_t height_;
    MTLTextureUsage usage_;
    uint64_t deviceRegistryID_;
    size_t bytesPerPixel_;
    size_t bytesPerRow_;
    // Memory of its own (undefined contents at first, as on a GPU), or none over a surface.
    std::shared_ptr<uint8_t[]> ownMemory_;
    std::shared_ptr<IOSurface> surface_;
    uint8_t* base_;
};

using MTLTexturePtr = std::shared_ptr<MTLTexture>;
