/*
 * Maps the three known pixel format codes to their pixel sizes and names, and builds surfaces. The
 * format-only create looks up the pixel size and hands it to the explicit-size create, which
 * checks the dimensions and size before the private constructor pads each row to 64 bytes,
 * allocates aligned memory and zeroes all of it.
 */
#include "IOSurface/IOSurface.h"

#include <cstdlib>
#include <cstring>

namespace {

struct KnownFormat {
    OSType code;
    size_t bytesPerElement;
};
constexpr KnownFormat kKnownFormats[] = {
    {kCVPixelFormatType_32BGRA, 4},
    {kCVPixelFormatType_64RGBAHalf, 8},
    {kCVPixelFormatType_128RGBAFloat, 16},
};

// Rows start on 64-byte boundaries, as the platform aligns them for the GPU.
constexpr size_t kAlignment = 64;

}  // namespace

std::optional<size_t> IOSurfaceBytesPerElementOfPixelFormat(OSType pixelFormat) {
    for (const KnownFormat& format : kKnownFormats)
        if (format.code == pixelFormat) return format.bytesPerElement;
    return std::nullopt;
}

// Takes the most significant byte first, so 0x42475241 gives "BGRA"; any byte outside printable
// ASCII (0x20 to 0x7e) keeps its '?'.
std::string IOSurfacePixelFormatName(OSType pixelFormat) {
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((pixelFormat >> (8 * (3 - i))) & 0xff);
        if (c >= 0x20 && c < 0x7f) name[i] = c;
    }
    return name;
}

std::shared_ptr<IOSurface> IOSurface::create(OSType pixelFormat, int32_t width, int32_t height) {
    const std::optional<size_t> bytes = IOSurfaceBytesPerElementOfPixelFormat(pixelFormat);
    if (!bytes) return nullptr;
    return create(pixelFormat, width, height, *bytes);
}

std::shared_ptr<IOSurface> IOSurface::create(OSType pixelFormat, int32_t width, int32_t height,
                                             size_t bytesPerElement) {
    // Checked while still signed, so a negative width or height is refused before the cast to
    // size_t could turn it into a huge size.
    if (width < 1 || height < 1 || width > kMaximumDimension || height > kMaximumDimension) return nullptr;
    if (bytesPerElement < 1 || bytesPerElement > 16) return nullptr;
    return std::shared_ptr<IOSurface>(
        new IOSurface(pixelFormat, static_cast<size_t>(width), static_cast<size_t>(height), bytesPerElement));
}

// bytesPerRow_ is declared before memory_, so it is set before aligned_alloc reads it; reordering
// the fields would allocate with an unset row size.
IOSurface::IOSurface(OSType pixelFormat, size_t width, size_t height, size_t bytesPerElement)
    : pixelFormat_(pixelFormat),
      width_(width),
      height_(height),
      bytesPerElement_(bytesPerElement),
      bytesPerRow_((width * bytesPerElement + kAlignment - 1) / kAlignment * kAlignment),
      memory_(std::aligned_alloc(kAlignment, bytesPerRow_ * height)) {
    if (!memory_) throw std::bad_alloc();
    std::memset(memory_.get(), 0, bytesPerRow_ * height_);
}

// Memory from aligned_alloc is released with std::free.
void IOSurface::Free::operator()(void* memory) const { std::free(memory); }
