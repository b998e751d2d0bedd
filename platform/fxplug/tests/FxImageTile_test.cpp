/*
 * Checks that an image tile returns exactly the surface, device id, bounds and scales it was built
 * with, and that its Metal texture wraps the same surface memory in the matching pixel format. It
 * also checks that no texture is given when the surface, device, id or format does not fit.
 */
#include "FxPlug/FxImageTile.h"

#include <gtest/gtest.h>

#include "IOSurface/IOSurface.h"
#include "Metal/Metal.h"

namespace {

TEST(FxImageTile, KeepsWhatTheHostGaveIt) {
    const auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 8, 4);
    const FxImageTile tile(surface, 42, FxRect{0, 0, 16, 8}, FxRect{8, 4, 16, 8}, 0.5, 0.25);
    EXPECT_EQ(tile.deviceRegistryID(), 42u);
    EXPECT_EQ(tile.imagePixelBounds(), (FxRect{0, 0, 16, 8}));
    EXPECT_EQ(tile.tilePixelBounds(), (FxRect{8, 4, 16, 8}));
    EXPECT_EQ(tile.scaleX(), 0.5);
    EXPECT_EQ(tile.scaleY(), 0.25);
    EXPECT_EQ(tile.ioSurface(), surface);
}

// Writing through the texture at (5, 2) and reading the surface's bytes at row 2, element 5 proves
// that the texture shares the surface's memory rather than copying it.
TEST(FxImageTile, ItsTextureWrapsTheSurfaceInItsFormat) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    struct Case {
        OSType surfaceFormat;
        MTLPixelFormat textureFormat;
    };
    const Case cases[] = {{kCVPixelFormatType_32BGRA, MTLPixelFormatBGRA8Unorm},
                          {kCVPixelFormatType_64RGBAHalf, MTLPixelFormatRGBA16Float},
                          {kCVPixelFormatType_128RGBAFloat, MTLPixelFormatRGBA32Float}};
    for (const Case& c : cases) {
        SCOPED_TRACE(IOSurfacePixelFormatName(c.surfaceFormat));
        const auto surface = IOSurface::create(c.surfaceFormat, 6, 3);
        const FxImageTile tile(surface, device->registryID(), {0, 0, 6, 3}, {0, 0, 6, 3}, 1, 1);
        const auto texture = tile.metalTextureForDevice(device);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->pixelFormat(), c.textureFormat);
        EXPECT_EQ(texture->width(), 6u);
        EXPECT_EQ(texture->height(), 3u);
        // The texture can be rendered into, not only sampled.
        EXPECT_TRUE(texture->usage() & MTLTextureUsageRenderTarget);
        texture->writePixel({1, 0, 0, 1}, 5, 2);
        const auto* row = static_cast<const uint8_t*>(surface->baseAddress()) + 2 * surface->bytesPerRow();
        EXPECT_EQ(MTLLoadPixel(c.textureFormat, row + 5 * surface->bytesPerElement()), (MTLFloat4{1, 0, 0, 1}));
    }
}

// Four refusals: no surface, no device, a device whose registry id differs from the tile's, and a
// surface format with no texture format.
TEST(FxImageTile, NoTextureWithoutSurfaceDeviceOrKnownFormat) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    const auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 2, 2);
    const auto odd = IOSurface::create(IOSurfaceFourCharCode("2vuy"), 2, 2, 2);
    const uint64_t id = device->registryID();
    EXPECT_FALSE(FxImageTile(nullptr, id, {}, {}, 1, 1).metalTextureForDevice(device));
    EXPECT_FALSE(FxImageTile(surface, id, {}, {}, 1, 1).metalTextureForDevice(nullptr));
    EXPECT_FALSE(FxImageTile(surface, id + 1, {}, {}, 1, 1).metalTextureForDevice(device));
    EXPECT_FALSE(FxImageTile(odd, id, {}, {}, 1, 1).metalTextureForDevice(device));
}

}  // namespace
