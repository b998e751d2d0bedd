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
// fontSize x fontSizeScale; throws std::runtime_error when no text surface could hold a glyph.
float textSize(const FrameValues& values);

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

    static TextImageKey of(const FrameValues& values);
    bool operator==(const TextImageKey&) const = default;
};

struct TextImage {
    TextImageKey key;
    float tw = 0;
    float th = 0;
    draw::Image image;  // the text surface's picture; its shrunk copies are made once, on first use
};

// The implementation record's text-image cache. `rebuilds` counts the images made; only the
// tests read it.
struct TextImageCache {
    std::optional<TextImage> current;
    uint64_t rebuilds = 0;
};

// The text image for `values`: the cached one while its key holds, otherwise laid out and painted
// into `surface` (max(100, trunc(tw)) x max(100, trunc(th)) pixels, replaced only when that size
// changes). Throws std::runtime_error when the size is too large or the surface cannot be made.
const TextImage& textImage(const FrameValues& values, const draw::FontManager& fonts,
                           std::shared_ptr<draw::Surface>& surface, TextImageCache& cache);

}  // namespace qw::render
