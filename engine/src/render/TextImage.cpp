#include "render/TextImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "draw/Canvas.h"

namespace qw::render {

namespace {

draw::TextStyle textStyle(const FrameValues& values) {
    return {.families = {values.fontName},
            .size = textSize(values),
            .argb = argb(values.color),
            .letterSpacing = values.letterSpacing};
}

// The text as one paragraph, laid out at the layout width.
std::unique_ptr<draw::Paragraph> laidOutParagraph(const FrameValues& values, const draw::FontManager& fonts) {
    auto paragraph = std::make_unique<draw::Paragraph>(fonts, draw::ParagraphStyle{.justified = true},
                                                       textStyle(values), values.text.c_str());
    paragraph->layout(layoutWidth(values.width));
    return paragraph;
}

// `color` with its alpha replaced by the mark's alpha for `opacity`.
draw::Paint paintWithOpacity(WatermarkColor color, float opacity) {
    draw::Paint paint{.argb = argb(color)};
    paint.setAlpha(markAlpha(opacity));
    return paint;
}

// One side of the text surface: at least 100, compared as a float first so that a huge text
// cannot overflow the conversion.
int surfaceSide(float length) {
    const float whole = std::trunc(length);
    if (!(whole > 100.0f)) return 100;
    return whole > static_cast<float>(draw::Surface::kMaxDimension) ? draw::Surface::kMaxDimension + 1
                                                                     : static_cast<int>(whole);
}

}  // namespace

uint8_t markAlpha(float opacity) {
    const float scaled = opacity * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

uint32_t argb(WatermarkColor color) {
    return (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
}

draw::Paint markPaint(const FrameValues& values) { return paintWithOpacity(values.color, values.opacity); }

float layoutWidth(int32_t width) { return width > 0 ? static_cast<float>(width) * 0.8f : FLT_MAX; }

float textSize(const FrameValues& values) { return values.fontSize * values.fontSizeScale; }

int64_t textImagePixelLimit(int32_t width, int32_t height) {
    const int64_t output = width > 0 && height > 0 ? int64_t{width} * int64_t{height} : 0;
    return std::clamp(4 * output, int64_t{1} << 22, int64_t{1} << 25);
}

bool canLayOut(const FrameValues& values) {
    if (values.text.size() > kMaxTextBytes) return false;
    const double size = textSize(values);
    // No glyph advances much beyond its em; eight em a character leaves room for any font.
    const double widest = static_cast<double>(values.text.size()) *
                          (8 * std::max(size, 0.0) + std::abs(static_cast<double>(values.letterSpacing)));
    if (!(widest < 1048576.0)) return false;
    const double limit = static_cast<double>(textImagePixelLimit(values.width, values.height));
    return !(size * size > limit);
}

Text layOutText(const FrameValues& values, const draw::FontManager& fonts) {
    Text text;
    text.paragraph = laidOutParagraph(values, fonts);
    text.tw = text.paragraph->maxIntrinsicWidth();
    text.th = text.paragraph->height();
    return text;
}

TextImageKey TextImageKey::of(const FrameValues& values) {
    const bool outlined = values.strokeWidth > 0;
    return {.text = values.text,
            .fontName = values.fontName,
            .size = textSize(values),
            .letterSpacing = values.letterSpacing,
            .fill = argb(values.color),
            .strokeWidth = outlined ? values.strokeWidth : 0,
            .outline = outlined ? paintWithOpacity(values.strokeColor, values.opacity).argb : 0,
            .wrapWidth = layoutWidth(values.width),
            .pixelLimit = textImagePixelLimit(values.width, values.height)};
}

const TextImage& textImage(const FrameValues& values, const draw::FontManager& fonts,
                           std::shared_ptr<draw::Surface>& surface, TextImageCache& cache) {
    TextImageKey key = TextImageKey::of(values);
    // A NaN in the key never compares equal, so such a frame is always drawn afresh.
    if (cache.current && cache.current->key == key) return *cache.current;
    cache.current.reset();
    ++cache.rebuilds;
    if (!canLayOut(values)) return cache.current.emplace(TextImage{std::move(key), 0, 0, std::nullopt});

    const Text text = layOutText(values, fonts);
    const int w = surfaceSide(text.tw), h = surfaceSide(text.th);
    if (w > draw::Surface::kMaxDimension || h > draw::Surface::kMaxDimension ||
        int64_t{w} * int64_t{h} > key.pixelLimit)
        return cache.current.emplace(TextImage{std::move(key), text.tw, text.th, std::nullopt});
    if (!surface || surface->width() != w || surface->height() != h) {
        surface.reset();
        surface = draw::Surface::makeRaster(w, h);
        if (!surface) return cache.current.emplace(TextImage{std::move(key), text.tw, text.th, std::nullopt});
    }
    draw::Canvas canvas(*surface);
    canvas.clear();
    if (key.strokeWidth > 0) {
        // Every pixel of the surface lies within one diagonal of the glyphs, so a wider stroke
        // would cover no more of it; the stroker's work grows with the width.
        const float widest = 2 * std::hypot(static_cast<float>(w), static_cast<float>(h)) + 2;
        const draw::Paint outline{.argb = key.outline,
                                  .style = draw::Paint::Style::Stroke,
                                  .strokeWidth = std::min(key.strokeWidth, widest)};
        // The outline is a second layout of the same text, painted under the fill.
        const std::unique_ptr<draw::Paragraph> stroked = laidOutParagraph(values, fonts);
        stroked->setForegroundPaint(outline);
        stroked->paint(canvas, 0, 0);
    }
    text.paragraph->paint(canvas, 0, 0);
    return cache.current.emplace(TextImage{std::move(key), text.tw, text.th, surface->snapshot()});
}

}  // namespace qw::render
