/*
 * Pairs an IOSurface with the registry ID of its GPU, the image and tile pixel bounds and the
 * render scale. metalTextureForDevice gives a texture over that surface, or null when the device
 * or surface is missing, belongs to another GPU, or has a pixel format with no Metal counterpart.
 */
#include "FxPlug/FxImageTile.h"

#include "IOSurface/IOSurface.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLTexture.h"

FxImageTile::FxImageTile(std::shared_ptr<IOSurface> surface, uint64_t deviceRegistryID, FxRect imagePixelBounds,
                         FxRect tilePixelBounds, double scaleX, double scaleY)
    : surface_(std::move(surface)),
      deviceRegistryID_(deviceRegistryID),
      imagePixelBounds_(imagePixelBounds),
      tilePixelBounds_(tilePixelBounds),
      scaleX_(scaleX),
      scaleY_(scaleY) {}

std::shared_ptr<MTLTexture> FxImageTile::metalTextureForDevice(const std::shared_ptr<MTLDevice>& device) const {
    if (!device || !surface_ || device->registryID() != deviceRegistryID_) return nullptr;
    const std::optional<MTLPixelFormat> format = MTLPixelFormatOfSurfaceFormat(surface_->pixelFormat());
    if (!format) return nullptr;
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        *format, surface_->width(), surface_->height(), false);
    // Read, write and render-target usage let the plug-in both sample and render into the tile.
    descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
    // The texture is backed by the surface's plane 0, so it shares the surface's pixels.
    return device->newTextureWithDescriptor(descriptor, surface_, 0);
}
