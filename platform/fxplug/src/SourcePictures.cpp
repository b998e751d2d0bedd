#include "FxHost/SourcePictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "IOSurface/IOSurface.h"
#include "Metal/MTLTypes.h"

namespace {

// Seven bars at 75 % (white, yellow, cyan, green, magenta, red, blue) and black, scrolling left
// once every four seconds; the bottom fifth is a grey ramp from black to white.
constexpr float kBars[8][3] = {{0.75f, 0.75f, 0.75f}, {0.75f, 0.75f, 0.f}, {0.f, 0.75f, 0.75f}, {0.f, 0.75f, 0.f},
                               {0.75f, 0.f, 0.75f},   {0.75f, 0.f, 0.f},   {0.f, 0.f, 0.75f},   {0.f, 0.f, 0.f}};
constexpr double kSecondsPerScroll = 4.0;

MTLPixelFormat formatOf(const IOSurface& surface) {
    const auto format = MTLPixelFormatOfSurfaceFormat(surface.pixelFormat());
    if (!format) throw PngError("a surface of format " + IOSurfacePixelFormatName(surface.pixelFormat()) +
                                " cannot hold a picture");
    return *format;
}

uint8_t* rowOf(IOSurface& surface, size_t y) {
    return static_cast<uint8_t*>(surface.baseAddress()) + y * surface.bytesPerRow();
}
const uint8_t* rowOf(const IOSurface& surface, size_t y) {
    return static_cast<const uint8_t*>(surface.baseAddress()) + y * surface.bytesPerRow();
}

// Draws a picture whose rows repeat in runs: `rowKind(y)` names the row that y shows, and each
// different row is drawn once with `pixel(x, y)` and copied to the others.
template <class RowKind, class Pixel>
void drawRows(IOSurface& surface, RowKind rowKind, Pixel pixel) {
    const MTLPixelFormat format = formatOf(surface);
    const size_t bytesPerPixel = surface.bytesPerElement();
    const size_t rowBytes = surface.width() * bytesPerPixel;
    std::optional<std::pair<int64_t, size_t>> last;  // the kind of the last drawn row and its y
    for (size_t y = 0; y < surface.height(); ++y) {
        const int64_t kind = rowKind(y);
        uint8_t* row = rowOf(surface, y);
        if (last && last->first == kind) {
            std::memcpy(row, rowOf(surface, last->second), rowBytes);
            continue;
        }
        for (size_t x = 0; x < surface.width(); ++x) MTLStorePixel(format, row + x * bytesPerPixel, pixel(x, y));
        last = {kind, y};
    }
}

MTLFloat4 premultiplied(const uint8_t* rgba) {
    const float alpha = float(rgba[3]) / 255.0f;
    return {float(rgba[0]) / 255.0f * alpha, float(rgba[1]) / 255.0f * alpha, float(rgba[2]) / 255.0f * alpha, alpha};
}

uint8_t toByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

SourcePictures::SourcePictures(SessionSource source, double framesPerSecond)
    : source_(std::move(source)), fps_(framesPerSecond) {}

FxHostColor SourcePictures::barsColour(int64_t frame, double framesPerSecond, int32_t x, int32_t y, int32_t width,
                                       int32_t height) {
    if (y >= height - height / 5) {
        const double grey = width > 1 ? double(x) / double(width - 1) : 0.0;
        return {grey, grey, grey, 1.0};
    }
    const double scroll = double(frame) / (framesPerSecond * kSecondsPerScroll);
    double position = (double(x) + 0.5) / double(width) + scroll;
    position -= std::floor(position);
    const auto& bar = kBars[std::min(7, int(position * 8))];
    return {bar[0], bar[1], bar[2], 1.0};
}

void SourcePictures::draw(int64_t frame, IOSurface& surface) const {
    const int32_t width = int32_t(surface.width());
    const int32_t height = int32_t(surface.height());
    switch (source_.kind) {
    case SessionSourceKind::Bars:
        drawRows(
            surface, [&](size_t y) { return int64_t(y) >= height - height / 5 ? 1 : 0; },
            [&](size_t x, size_t y) {
                const FxHostColor c = barsColour(frame, fps_, int32_t(x), int32_t(y), width, height);
                return MTLFloat4{float(c.red), float(c.green), float(c.blue), float(c.alpha)};
            });
        break;
    case SessionSourceKind::Color: {
        const FxHostColor& c = source_.color;
        const MTLFloat4 colour{float(c.red * c.alpha), float(c.green * c.alpha), float(c.blue * c.alpha),
                               float(c.alpha)};
        drawRows(surface, [](size_t) { return 0; }, [&](size_t, size_t) { return colour; });
        break;
    }
    case SessionSourceKind::Png: {
        const auto& files = source_.files;
        drawPicture(readPng(files[size_t(frame % int64_t(files.size()))]), surface);
        break;
    }
    }
}

void drawPicture(const RgbaImage& picture, IOSurface& surface) {
    const size_t width = surface.width(), height = surface.height();
    // The source row and column of each surface row and column, nearest pixel.
    const auto nearest = [](size_t i, size_t to, int32_t from) {
        return std::min(size_t(from) - 1, size_t((double(i) + 0.5) * double(from) / double(to)));
    };
    drawRows(
        surface, [&](size_t y) { return int64_t(nearest(y, height, picture.height)); },
        [&](size_t x, size_t y) {
            return premultiplied(picture.at(int32_t(nearest(x, width, picture.width)),
                                            int32_t(nearest(y, height, picture.height))));
        });
}

namespace {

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
