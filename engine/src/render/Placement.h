// Where the marks of one frame go, shared by both renderers: one mark, a row or a grid, each mark
// a copy of the text image, rotated and scaled.
#pragma once

#include "draw/Canvas.h"
#include "draw/Image.h"
#include "draw/Paint.h"
#include "render/FrameValues.h"

namespace qw::render {

// blobSpacing + 1.2 x the diagonal of a w x h box: the distance between repeated marks.
float markStep(float w, float h, float blobSpacing);

// What the placements need of the frame and the marks (single precision).
struct Placement {
    float W = 0, H = 0;    // frame size
    float tw = 0, th = 0;  // paragraph size
    float rotation = 0;    // degrees
    float x2 = 0, y2 = 0;  // clamped position of the text box
};
Placement placement(const FrameValues& values, float tw, float th);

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
void placeGrid(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, const FrameValues& values);

// Places the marks by the layout: 2 the grid, 1 the row (which the two renderers size
// differently, so `row` draws it), any other value the single mark.
template <class Row>
void placeMarks(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, const FrameValues& values,
                Row&& row) {
    switch (values.layout) {
        case 1:
            row();
            break;
        case 2:
            placeGrid(canvas, mark, at, values);
            break;
        default:
            placeSingle(canvas, mark, at);
            break;
    }
}

}  // namespace qw::render
