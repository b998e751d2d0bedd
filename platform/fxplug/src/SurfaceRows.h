// Rows of a surface and the GPU pixel format its pixels are in, for the host's code that reads
// and writes pictures of surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FxHost/PngImage.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLTypes.h"

namespace surface_rows {

inline MTLPixelFormat formatOf(const IOSurface& surface) {
    const auto format = MTLPixelFormatOfSurfaceFormat(surface.pixelFormat());
    if (!format) throw PngError("a surface of format " + IOSurfacePixelFormatName(surface.pixelFormat()) +
                                " cannot hold a picture");
    return *format;
}

inline uint8_t* rowOf(IOSurface& surface, size_t y) {
    return static_cast<uint8_t*>(surface.baseAddress()) + y * surface.bytesPerRow();
}
inline const uint8_t* rowOf(const IOSurface& surface, size_t y) {
    return static_cast<const uint8_t*>(surface.baseAddress()) + y * surface.bytesPerRow();
}

}  // namespace surface_rows
