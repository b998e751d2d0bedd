#include "FxHost/SourcePictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "IOSurface/IOSurface.h"
#include "Metal/MTLTypes.h"
#include "SurfaceRows.h"

namespace {

using surface_rows::formatOf;
using surface_rows::rowOf;

// Seven bars at 75 % (white, yellow, cyan, green, magenta, red, blue) and black, scrolling left
// once every four seconds; the bottom fifth is a grey ramp from black to white.
constexpr float kBars[8][3] = {{0.75f, 0.75f, 0.75f}, {0.75f, 0.75f, 0.f}, {0.f, 0.75f, 0.75f}, {0.f, 0.75f, 0.f},
                               {0.75f, 0.f, 0.75f},   {0.75f, 0.f, 0.f},   {0.f, 0.f, 0.75f},   {0.f, 0.f, 0.f}};
constexpr double kSecondsPerScroll = 4.0;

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
        // A file may change while the clip plays: its size and picture size are checked again
        // on every read, before anything is decoded.
        const auto& file = source_.files[size_t(frame % int64_t(source_.files.size()))];
        drawPicture(source_.width > 0 ? readPngOfSize(file, source_.width, source_.height) : readPng(file), surface);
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
