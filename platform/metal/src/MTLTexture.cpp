/*
 * Builds texture descriptors and textures whose pixels live either in pooled memory the texture
 * owns or in an IOSurface it views. Both constructors reach one constructor that fixes the row
 * pitch and base pointer, so every pixel access goes through rowBytes. Uploads and readbacks copy
 * one rectangle of rows at mip level 0 only. Large uploads are split into bands on the worker
 * pool.
 */
#include "Metal/MTLTexture.h"

#include <algorithm>
#include <cstring>

#include "IOSurface/IOSurface.h"
#include "MTLTextureMemory.h"
#include "MTLWorkerPool.h"

MTLTextureDescriptor MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormat pixelFormat,
                                                                              uint64_t width, uint64_t height,
                                                                              bool mipmapped) {
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = width;
    descriptor.height = height;
    // With mipmapping, halving the larger side down to 1 counts the levels: 256×100 gives 256,
    // 128, …, 2, then stops at 1, which makes 9 levels.
    uint64_t levels = 1;
    if (mipmapped)
        for (uint64_t size = std::max(width, height); size > 1; size /= 2) ++levels;
    descriptor.mipmapLevelCount = levels;
    return descriptor;
}

namespace {

size_t pixelSizeOf(const MTLTextureDescriptor& descriptor) {
    // A format without a known size counts as 4 bytes per pixel.
    return MTLPixelFormatBytesPerPixel(descriptor.pixelFormat).value_or(4);
}

}  // namespace

// Owned memory packs its rows tightly: the row pitch is width times pixel size, and the block
// holds exactly height such rows.
MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, uint64_t deviceRegistryID)
    : MTLTexture(descriptor, deviceRegistryID, descriptor.width * pixelSizeOf(descriptor),
                 mtl_detail::acquireTextureMemory(descriptor.width * pixelSizeOf(descriptor) * descriptor.height),
                 nullptr) {}

// A surface texture takes the surface's own row pitch, which can be wider than the texture's rows.
MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, uint64_t deviceRegistryID,
                       std::shared_ptr<IOSurface> surface)
    : MTLTexture(descriptor, deviceRegistryID, surface->bytesPerRow(), nullptr, surface) {}

MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, uint64_t deviceRegistryID, size_t bytesPerRow,
                       std::shared_ptr<uint8_t[]> ownMemory, const std::shared_ptr<IOSurface>& surface)
    : pixelFormat_(descriptor.pixelFormat),
      width_(descriptor.width),
      height_(descriptor.height),
      usage_(descriptor.usage),
      deviceRegistryID_(deviceRegistryID),
      bytesPerPixel_(pixelSizeOf(descriptor)),
      bytesPerRow_(bytesPerRow),
      ownMemory_(std::move(ownMemory)),
      surface_(surface),
      base_(ownMemory_ ? ownMemory_.get() : static_cast<uint8_t*>(surface_->baseAddress())) {}

namespace {

bool regionFits(const MTLRegion& region, uint64_t width, uint64_t height) {
    // Each origin is checked against the size before the subtraction, so width - origin.x cannot
    // wrap; a zero-width region at origin.x == width fits.
    return region.origin.z == 0 && region.size.depth == 1 && region.origin.x <= width &&
           region.size.width <= width - region.origin.x && region.origin.y <= height &&
           region.size.height <= height - region.origin.y;
}

}  // namespace

bool MTLTexture::replaceRegion(MTLRegion region, uint64_t mipmapLevel, const void* bytes, uint64_t bytesPerRow) {
    // Row length in bytes; the caller's bytesPerRow must be at least this.
    const uint64_t rowLength = region.size.width * bytesPerPixel_;
    if (mipmapLevel != 0 || !bytes || !regionFits(region, width_, height_) || bytesPerRow < rowLength) return false;
    const auto* source = static_cast<const uint8_t*>(bytes);
    // Large uploads are copied in bands on the worker pool, as a GPU's copy engine would.
    constexpr uint64_t kBandBytes = uint64_t{1} << 20;
    // With 4096-byte rows, a band is 256 rows (1 MiB); a zero row length uses a divisor of 1
    // instead of dividing by zero.
    const uint64_t rowsPerBand = std::max<uint64_t>(1, kBandBytes / std::max<uint64_t>(rowLength, 1));
    mtl_detail::parallelFor((region.size.height + rowsPerBand - 1) / rowsPerBand, [&](size_t band) {
        const uint64_t end = std::min(region.size.height, (band + 1) * rowsPerBand);
        for (uint64_t row = band * rowsPerBand; row < end; ++row)
            std::memcpy(rowBytes(region.origin.y + row) + region.origin.x * bytesPerPixel_,
                        source + row * bytesPerRow, rowLength);
    });
    return true;
}

bool MTLTexture::getBytes(void* bytes, uint64_t bytesPerRow, MTLRegion region, uint64_t mipmapLevel) const {
    const uint64_t rowLength = region.size.width * bytesPerPixel_;
    if (mipmapLevel != 0 || !bytes || !regionFits(region, width_, height_) || bytesPerRow < rowLength) return false;
    auto* target = static_cast<uint8_t*>(bytes);
    // Readback copies its rows one after another on the calling thread.
    for (uint64_t row = 0; row < region.size.height; ++row)
        std::memcpy(target + row * bytesPerRow, rowBytes(region.origin.y + row) + region.origin.x * bytesPerPixel_,
                    rowLength);
    return true;
}
