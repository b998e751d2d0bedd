// An image tile as the host hands it to the render calls: a surface with the tile's pixels, the
// GPU the surface lives on, the render scale and where the tile lies in the whole image.
//
//   auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 1920, 1080);
//   auto tile = std::make_shared<FxImageTile>(surface, kMTLDefaultDeviceRegistryID,
//                                             FxRect{0, 0, 1920, 1080}, FxRect{0, 0, 1920, 1080}, 1.0, 1.0);
//   auto texture = tile->metalTextureForDevice(MTLCreateSystemDefaultDevice());   // over `surface`
//
// The tile's texture wraps the surface's own memory: what a render writes into it is in the
// surface when the render returns. Tiles are immutable and may be shared between threads; the
// pixels are written by one render at a time.
#pragma once

#include <cstdint>
#include <memory>

class IOSurface;
class MTLDevice;
class MTLTexture;

// A rectangle of whole pixels; y grows upward, so `top` is above `bottom`.
struct FxRect {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;

    bool operator==(const FxRect&) const = default;
};

class FxImageTile {
public:
    // A host's tile over `surface` (which may be absent, as a broken host might hand over).
    FxImageTile(std::shared_ptr<IOSurface> surface, uint64_t deviceRegistryID, FxRect imagePixelBounds,
                FxRect tilePixelBounds, double scaleX, double scaleY);

    uint64_t deviceRegistryID() const { return deviceRegistryID_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    // The whole image's bounds and this tile's bounds, in pixels of the image at its render scale.
    FxRect imagePixelBounds() const { return imagePixelBounds_; }
    FxRect tilePixelBounds() const { return tilePixelBounds_; }
    const std::shared_ptr<IOSurface>& ioSurface() const { return surface_; }

    // A texture over the surface (shader read and write, render target) for the device of the
    // tile's registry ID, in the Metal format of the surface's pixel format. Nothing when the
    // device is absent or another GPU, the tile has no surface, or its format has no Metal form.
    std::shared_ptr<MTLTexture> metalTextureForDevice(const std::shared_ptr<MTLDevice>& device) const;

private:
    std::shared_ptr<IOSurface> surface_;
    uint64_t deviceRegistryID_;
    FxRect imagePixelBounds_;
    FxRect tilePixelBounds_;
    double scaleX_;
    double scaleY_;
};
