// A surface: width x height pixels of one four-character pixel format in memory that the surface
// owns, rows of bytesPerRow bytes. Image tiles and the textures over them share this memory.
//
//   auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 1920, 1080);
//   surface->bytesPerRow();                               // 7680
//   auto* row = static_cast<uint8_t*>(surface->baseAddress()) + y * surface->bytesPerRow();
//
// The memory is zeroed at creation and aligned for 32-bit floats. Writers and readers on several
// threads synchronise among themselves; the surface itself takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using OSType = uint32_t;

// 'ABCD' as the big-endian number the platform uses for pixel format codes.
constexpr OSType IOSurfaceFourCharCode(const char (&code)[5]) {
    return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

inline constexpr OSType kCVPixelFormatType_32BGRA = IOSurfaceFourCharCode("BGRA");        // 0x42475241, 4 bytes
inline constexpr OSType kCVPixelFormatType_64RGBAHalf = IOSurfaceFourCharCode("RGhA");    // 0x52476841, 8 bytes
inline constexpr OSType kCVPixelFormatType_128RGBAFloat = IOSurfaceFourCharCode("RGfA");  // 0x52476641, 16 bytes

// Bytes per pixel of the three known formats; nothing for any other code.
std::optional<size_t> IOSurfaceBytesPerElementOfPixelFormat(OSType pixelFormat);
// "BGRA" for kCVPixelFormatType_32BGRA and so on (non-printable bytes as '?').
std::string IOSurfacePixelFormatName(OSType pixelFormat);

class IOSurface {
public:
    // Largest width or height accepted, as a GPU would limit its textures.
    static constexpr int32_t kMaximumDimension = 16384;

    // A surface of a known format. Nothing for an unknown format, a width or height below 1 or
    // above kMaximumDimension.
    static std::shared_ptr<IOSurface> create(OSType pixelFormat, int32_t width, int32_t height);
    // A surface of any format code with the given bytes per pixel (1 to 16).
    static std::shared_ptr<IOSurface> create(OSType pixelFormat, int32_t width, int32_t height,
                                             size_t bytesPerElement);

    OSType pixelFormat() const { return pixelFormat_; }
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    size_t bytesPerElement() const { return bytesPerElement_; }
    size_t bytesPerRow() const { return bytesPerRow_; }
    size_t allocationSize() const { return bytesPerRow_ * height_; }
    void* baseAddress() { return memory_.get(); }
    const void* baseAddress() const { return memory_.get(); }

    IOSurface(const IOSurface&) = delete;
    IOSurface& operator=(const IOSurface&) = delete;

private:
    IOSurface(OSType pixelFormat, size_t width, size_t height, size_t bytesPerElement);

    struct Free {
        void operator()(void* memory) const;
    };

    OSType pixelFormat_;
    size_t width_;
    size_t height_;
    size_t bytesPerElement_;
    size_t bytesPerRow_;
    std::unique_ptr<void, Free> memory_;
};
