// How a drawing operation colours its pixels: a straight ARGB colour whose alpha the image and
// text operations apply, and for outlines the stroke width with round joins.
#pragma once

#include <cstdint>

namespace qw::draw {

struct Paint {
    enum class Style { Fill, Stroke };

    uint32_t argb = 0xFF000000;  // (a << 24) | (r << 16) | (g << 8) | b, not premultiplied
    bool antiAlias = true;
    Style style = Style::Fill;
    float strokeWidth = 0;  // stroke style only; joins are always round

    uint8_t alpha() const { return static_cast<uint8_t>(argb >> 24); }
    void setAlpha(uint8_t a) { argb = (argb & 0x00FFFFFFu) | (uint32_t{a} << 24); }
};

struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

}  // namespace qw::draw
