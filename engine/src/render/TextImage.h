// The text image: the frame's text laid out once, painted (outline under fill) into the text
// surface and kept as a picture with its shrunk copies. It is rebuilt only when something that
// shapes it changes; every other frame reuses it and only places the marks again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "draw/FontManager.h"
#include "draw/Image.h"
#include "draw/Paint.h"
#include "draw/Paragraph.h"
#include "draw/Surface.h"
#include "render/FrameValues.h"

namespace qw::render {

// The mark's alpha: trunc(opacity x 255), kept to 0..255 (a negative opacity is transparent).
uint8_t markAlpha(float opacity);
// (a << 24) | (r << 16) | (g << 8) | b.
uint32_t argb(WatermarkColor color);
// Colour of the fill, alpha from the opacity; multiplies every mark as a whole.
draw::Paint markPaint(const FrameValues& values);
// width x 0.8 when the width is above 0; otherwise no wrapping.
float layoutWidth(int32_t width);
// fontSize x fontSizeScale.
float textSize(const FrameValues& values);

// The most pixels a text image may have for an output of width x height: four times the output,
// at least 2^22 and at most 2^25. The output shows no more of a mark than that, so a text image
// beyond it is one that cannot be made.
int64_t textImagePixelLimit(int32_t width, int32_t height);
// Whether the text can be laid out and drawn at all: at most kMaxTextBytes bytes, a one-line
// width that cannot reach 2^20 pixels (so that the layout library's integer extents never
// overflow, whatever its length), and a size whose em square fits the text image's pixel limit.
// Text that fails draws nothing, in both renderers.
inline constexpr size_t kMaxTextBytes = 65536;
bool canLayOut(const FrameValues& values);

// The text laid out at the layout width: `tw` its one-line width, `th` its wrapped height.
struct Text {
    std::unique_ptr<draw::Paragraph> paragraph;
    float tw = 0;
    float th = 0;
};
Text layOutText(const FrameValues& values, const draw::FontManager& fonts);

// Everything that shapes the text image. The outline's colour and alpha count only while an
// outline is drawn (its paint carries the mark's alpha).
struct TextImageKey {
    std::string text;
    std::string fontName;
    float size = 0;
    float letterSpacing = 0;
    uint32_t fill = 0;
    float strokeWidth = 0;
    uint32_t outline = 0;  // ARGB of the outline paint, 0 without an outline
    float wrapWidth = 0;
    int64_t pixelLimit = 0;  // textImagePixelLimit of the output

    static TextImageKey of(const FrameValues& values);
    bool operator==(const TextImageKey&) const = default;
};

struct TextImage {
    TextImageKey key;
    float tw = 0;
    float th = 0;
    // The text surface's picture (its shrunk copies are made once, on first use); absent when the
    // text image cannot be made (canLayOut, or a surface beyond the limits).
    std::optional<draw::Image> image;
};

// The implementation record's text-image cache. `rebuilds` counts the images made; only the
// tests read it.
struct TextImageCache {
    std::optional<TextImage> current;
    uint64_t rebuilds = 0;
};

// The text image for `values`: the cached one while its key holds, otherwise laid out and painted
// into `surface` (max(100, trunc(tw)) x max(100, trunc(th)) pixels, replaced only when that size
// changes). The outline is stroked no wider than twice the surface's diagonal, which covers the
// whole surface just the same.
const TextImage& textImage(const FrameValues& values, const draw::FontManager& fonts,
                           std::shared_ptr<draw::Surface>& surface, TextImageCache& cache);

}  // namespace qw::render
