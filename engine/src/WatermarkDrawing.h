// The steps that render() and test() share: the mark's paint, the text image, the output
// surface over `pixels`, and the placement of the marks as one mark, a row or a grid.
#pragma once

#include <cstdint>
#include <optional>

#include "LibQorvilineWatermark.h"
#include "draw/Canvas.h"
#include "draw/Image.h"
#include "draw/Paint.h"
#include "draw/Paragraph.h"
#include "draw/Surface.h"

namespace qw::render {

// The mark's alpha: trunc(opacity x 255), kept to 0..255 (a negative opacity is transparent).
uint8_t markAlpha(float opacity);
// (a << 24) | (r << 16) | (g << 8) | b.
uint32_t argb(WatermarkColor color);
// Colour of `color`, alpha from the opacity; multiplies every mark as a whole.
draw::Paint markPaint(const LibQorvilineWatermark& engine);
// width x 0.8 when the width is above 0; otherwise no wrapping.
float layoutWidth(int32_t width);

// fontSize x fontSizeScale; throws std::runtime_error when no text surface could hold a glyph.
float textSize(const LibQorvilineWatermark& engine);
draw::TextStyle textStyle(const LibQorvilineWatermark& engine);
draw::ParagraphStyle paragraphStyle();

// The engine's text laid out at the layout width: `tw` its one-line width, `th` its wrapped height.
struct Text {
    std::unique_ptr<draw::Paragraph> paragraph;
    float tw = 0;
    float th = 0;
};
Text layOutText(const LibQorvilineWatermark& engine);

// Paints the text (its outline first when the engine's stroke width is above 0) into the cached
// text surface, max(100, trunc(tw)) x max(100, trunc(th)) pixels, and returns its picture.
// Throws std::runtime_error when the surface cannot be made.
draw::Image drawTextImage(LibQorvilineWatermark& engine, const Text& text);

// The cached surface over `pixels`, cleared, sized width x height; `pixels` is resized only with
// the size. Null, with `pixels` emptied, when the size is 0 or below. Throws std::runtime_error
// when the size is too large for a surface.
draw::Surface* prepareOutput(LibQorvilineWatermark& engine);

// blobSpacing + 1.2 x the diagonal of a w x h box: the distance between repeated marks.
float markStep(float w, float h, float blobSpacing);

// What the placements need of the frame and the marks (single precision).
struct Placement {
    float W = 0, H = 0;    // frame size
    float tw = 0, th = 0;  // paragraph size
    float rotation = 0;    // degrees
    float x2 = 0, y2 = 0;  // clamped position of the text box
};
Placement placement(const LibQorvilineWatermark& engine, float tw, float th);

// Where every mark's image goes, as a rectangle at the mark's origin.
struct MarkImage {
    const draw::Image& image;
    const draw::Paint& paint;
    float w = 0, h = 0;  // destination rectangle size
};

// One mark at the whole-pixel clamped position, rotated about the text box's centre.
void placeSingle(draw::Canvas& canvas, const MarkImage& mark, const Placement& at);
// Marks from the left edge, `step` apart at height `yr`, each `markW` wide and rotated about
// (markW / 2, markH / 2); stops at the first mark that does not end before the right edge.
void placeRow(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, float yr, float markW,
              float markH, float step);
// Cells of side `blobSpacing + 1.2 x diag` over the frame, slid by the position and every odd
// row shifted by `blobOffsetFactor` cells.
void placeGrid(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, float blobSpacing,
               float blobOffsetFactor, float posX, float posY);

// Places the marks by the engine's layout: 2 the grid, 1 the row (which the two renderers size
// differently, so `row` draws it), any other value the single mark.
template <class Row>
void placeMarks(draw::Canvas& canvas, const MarkImage& mark, const Placement& at,
                const LibQorvilineWatermark& engine, Row&& row) {
    switch (engine.layout) {
        case 1:
            row();
            break;
        case 2:
            placeGrid(canvas, mark, at, engine.blobSpacing, engine.blobOffsetFactor, engine.posX, engine.posY);
            break;
        default:
            placeSingle(canvas, mark, at);
            break;
    }
}

}  // namespace qw::render
