// A block of text in one style, laid out with wrapping at a width.
//
//   Paragraph paragraph(*fontManager, {.justified = true},
//                       {.families = {"DejaVu Sans"}, .size = 40, .argb = 0xFFFF0000}, "@Qorvi");
//   paragraph.layout(320);
//   float w = paragraph.maxIntrinsicWidth(), h = paragraph.height();
//   paragraph.paint(canvas, 0, 0);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw/Paint.h"

namespace qw::draw {

class Canvas;
class FontManager;

struct ParagraphStyle {
    bool justified = false;  // wrapped lines but the last one stretch to the width
};

struct TextStyle {
    std::vector<std::string> families;  // tried in order; the font manager falls back per character
    float size = 14;                    // pixels; a size not above 0 shows nothing
    uint32_t argb = 0xFF000000;         // straight ARGB
    float letterSpacing = 0;            // pixels added between letters
};

class Paragraph {
public:
    // `text` is UTF-8 up to its first zero byte; invalid bytes show as replacement characters.
    Paragraph(const FontManager& fonts, const ParagraphStyle& paragraphStyle, const TextStyle& textStyle,
              const char* text);
    ~Paragraph();
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;

    // Wraps at `width` pixels (words first, then characters when a word is wider); an infinite or
    // very large width does not wrap.
    void layout(float width);
    // The width of the text on one line, without wrapping.
    float maxIntrinsicWidth() const { return maxIntrinsicWidth_; }
    // The height of the wrapped lines.
    float height() const { return height_; }

    // Paints the whole text with `paint` from now on instead of the text style's colour: a
    // stroke paint draws the glyphs' outlines with round joins.
    void setForegroundPaint(const Paint& paint);
    // Paints the laid-out text with its top left corner at (x, y).
    void paint(Canvas& canvas, float x, float y) const;

    struct State;

private:
    std::unique_ptr<State> state_;
    float maxIntrinsicWidth_ = 0;
    float height_ = 0;
};

}  // namespace qw::draw
