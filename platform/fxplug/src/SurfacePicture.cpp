#include "FxHost/SurfacePicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "SurfaceRows.h"

namespace {

using surface_rows::formatOf;
using surface_rows::rowOf;

uint8_t toByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// 8-bit premultiplied B, G, R, A to straight R, G, B, A: the frames of the common format go
// byte by byte; an opaque pixel is only reordered.
void straightFromBgra(const IOSurface& surface, uint8_t* out) {
    for (size_t y = 0; y < surface.height(); ++y) {
        const uint8_t* in = rowOf(surface, y);
        for (size_t x = 0; x < surface.width(); ++x, in += 4, out += 4) {
            const unsigned alpha = in[3];
            if (alpha == 255 || alpha == 0) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else {
                // c / a in 0..1, rounded to the nearest step, as the float formats do.
                const auto divide = [alpha](unsigned c) { return uint8_t(std::min(255u, (c * 510 + alpha) / (2 * alpha))); };
                out[0] = divide(in[2]);
                out[1] = divide(in[1]);
                out[2] = divide(in[0]);
            }
            out[3] = uint8_t(alpha);
        }
    }
}

}  // namespace

RgbaImage pictureOfSurface(const IOSurface& surface) {
    const MTLPixelFormat format = formatOf(surface);
    const size_t bytesPerPixel = surface.bytesPerElement();
    RgbaImage picture{int32_t(surface.width()), int32_t(surface.height()),
                      std::vector<uint8_t>(surface.width() * surface.height() * 4)};
    uint8_t* out = picture.pixels.data();
    if (format == MTLPixelFormatBGRA8Unorm) {
        straightFromBgra(surface, out);
        return picture;
    }
    for (size_t y = 0; y < surface.height(); ++y) {
        const uint8_t* row = rowOf(surface, y);
        for (size_t x = 0; x < surface.width(); ++x, out += 4) {
            const MTLFloat4 c = MTLLoadPixel(format, row + x * bytesPerPixel);
            const float alpha = std::clamp(c.a, 0.0f, 1.0f);
            const float divide = alpha > 0 ? alpha : 1.0f;
            out[0] = toByte(c.r / divide);
            out[1] = toByte(c.g / divide);
            out[2] = toByte(c.b / divide);
            out[3] = toByte(alpha);
        }
    }
    return picture;
}
