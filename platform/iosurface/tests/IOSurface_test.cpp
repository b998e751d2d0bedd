/*
 * Checks the four-character codes and their printable names, that the format-only create gives a
 * surface only for a known format with both dimensions in 1 to 16384, with rows and base address
 * on 64-byte boundaries and every byte zeroed, and that the explicit-size create takes any code
 * with 1 to 16 bytes per pixel.
 */
#include "IOSurface/IOSurface.h"

#include <gtest/gtest.h>

namespace {

TEST(IOSurface, FourCharacterCodes) {
    EXPECT_EQ(kCVPixelFormatType_32BGRA, 0x42475241u);
    EXPECT_EQ(kCVPixelFormatType_64RGBAHalf, 0x52476841u);
    EXPECT_EQ(kCVPixelFormatType_128RGBAFloat, 0x52476641u);
    EXPECT_EQ(IOSurfacePixelFormatName(kCVPixelFormatType_64RGBAHalf), "RGhA");
    // The leading byte 0x01 is not printable and shows as '?', the rest read 'B', 'G', 'R'.
    EXPECT_EQ(IOSurfacePixelFormatName(0x01424752u), "?BGR");
}

TEST(IOSurface, CreatesSurfacesOfKnownFormatsAndSensibleSizes) {
    struct Case {
        const char* what;
        OSType format;
        int32_t width, height;
        size_t bytesPerElement;  // 0: no surface
    };
    const Case cases[] = {
        {"BGRA", kCVPixelFormatType_32BGRA, 3, 2, 4},
        {"half", kCVPixelFormatType_64RGBAHalf, 1920, 1080, 8},
        {"float", kCVPixelFormatType_128RGBAFloat, 1, 1, 16},
        {"unknown code", IOSurfaceFourCharCode("2vuy"), 3, 2, 0},
        {"zero width", kCVPixelFormatType_32BGRA, 0, 2, 0},
        {"negative height", kCVPixelFormatType_32BGRA, 2, -1, 0},
        {"too wide", kCVPixelFormatType_32BGRA, 16385, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto surface = IOSurface::create(c.format, c.width, c.height);
        // A case with bytesPerElement 0 must give no surface; the remaining checks run only on
        // surfaces that were made.
        ASSERT_EQ(surface != nullptr, c.bytesPerElement != 0);
        if (!surface) continue;
        EXPECT_EQ(surface->pixelFormat(), c.format);
        EXPECT_EQ(surface->width(), size_t(c.width));
        EXPECT_EQ(surface->height(), size_t(c.height));
        EXPECT_EQ(surface->bytesPerElement(), c.bytesPerElement);
        EXPECT_GE(surface->bytesPerRow(), c.width * c.bytesPerElement);
        EXPECT_EQ(surface->bytesPerRow() % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(surface->baseAddress()) % 64, 0u);
        const auto* bytes = static_cast<const uint8_t*>(surface->baseAddress());
        // Covers the padding after each row as well, since allocationSize counts whole padded
        // rows.
        for (size_t i = 0; i < surface->allocationSize(); ++i) ASSERT_EQ(bytes[i], 0);
    }
}

TEST(IOSurface, AnyCodeWithAnExplicitPixelSize) {
    const auto surface = IOSurface::create(IOSurfaceFourCharCode("2vuy"), 4, 4, 2);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->bytesPerElement(), 2u);
    // Both ends of the accepted 1 to 16 range are refused just outside it.
    EXPECT_FALSE(IOSurface::create(IOSurfaceFourCharCode("2vuy"), 4, 4, 0));
    EXPECT_FALSE(IOSurface::create(IOSurfaceFourCharCode("2vuy"), 4, 4, 17));
}

}  // namespace
