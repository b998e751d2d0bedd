#include "render/Placement.h"

#include <algorithm>
#include <cmath>

namespace qw::render {

namespace {

// A step under one pixel would pile marks onto each other without end (and a negative one
// never leaves the loop); such a step places the first mark of each loop only.
bool repeats(float step) { return step >= 1.0f; }

// What the marks of one frame may cost: each mark is charged the pixels of its rectangle (no
// more than the frame's), and once the frame's share is spent no further mark is placed. Any
// ordinary layout stays far below; a step of a pixel or two would otherwise place millions.
class MarkBudget {
public:
    static constexpr double kPixels = 1 << 26;

    MarkBudget(const MarkImage& mark, const Placement& at) {
        double cost = std::min(static_cast<double>(mark.w) * mark.h, static_cast<double>(at.W) * at.H);
        if (!(cost >= 1)) cost = 1;  // also a NaN
        marks_ = kPixels / cost;
    }
    bool spend() {
        if (marks_ < 1) return false;
        marks_ -= 1;
        return true;
    }

private:
    double marks_ = 0;
};

}  // namespace

float markStep(float w, float h, float blobSpacing) { return blobSpacing + 1.2f * std::sqrt(w * w + h * h); }

Placement placement(const FrameValues& values, float tw, float th) {
    Placement at;
    at.W = static_cast<float>(values.width);
    at.H = static_cast<float>(values.height);
    at.tw = tw;
    at.th = th;
    at.rotation = values.rotation;
    const float px = values.posX * at.W, py = values.posY * at.H;
    const float x1 = static_cast<double>(values.width) < static_cast<double>(tw) + px ? at.W - tw : px;
    const float y1 = static_cast<double>(values.height) < static_cast<double>(th) + py ? at.H - th : py;
    at.x2 = x1 < 0 ? 0 : x1;
    at.y2 = y1 < 0 ? 0 : y1;
    return at;
}

void placeSingle(draw::Canvas& canvas, const MarkImage& mark, const Placement& at) {
    canvas.save();
    canvas.translate(std::trunc(at.x2) + at.tw / 2, std::trunc(at.y2) + at.th / 2);
    canvas.rotate(at.rotation);
    canvas.translate(-at.tw / 2, -at.th / 2);
    canvas.drawImageRect(mark.image, {0, 0, mark.w, mark.h}, mark.paint);
    canvas.restore();
}

void placeRow(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, float yr, float markW,
              float markH, float step) {
    MarkBudget budget(mark, at);
    for (int k = 0;; ++k) {
        const float x = static_cast<float>(k) * step;
        if (!(x < at.W) || x + markW > at.W || !budget.spend()) break;
        canvas.save();
        canvas.translate(x, yr);
        canvas.rotate(at.rotation, markW / 2, markH / 2);
        canvas.drawImageRect(mark.image, {0, 0, mark.w, mark.h}, mark.paint);
        canvas.restore();
        if (!repeats(step)) break;
    }
}

void placeGrid(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, const FrameValues& values) {
    const float step = markStep(at.tw, at.th, values.blobSpacing);
    const float d = markStep(at.tw, at.th, 0);  // the cell without the spacing
    const float offX = (values.posX - 0.5f) * step * 2;
    const float offY = (values.posY - 0.5f) * step * 2;
    const float shift = values.blobOffsetFactor * step;
    const float cx = d / 2 - at.tw / 2;
    const float cy = d / 2 - at.th / 2;
    MarkBudget budget(mark, at);
    for (int n = 0; static_cast<float>(n) * step < at.H + step; ++n) {
        const float y = static_cast<float>(n) * step + offY;
        if (y + step > 0) {
            const float rowShift = n % 2 == 1 ? shift : 0;
            for (int m = 0; static_cast<float>(m) * step < at.W + step; ++m) {
                const float x = static_cast<float>(m) * step + rowShift + offX;
                if (x + step > 0 && x < at.W && y < at.H) {
                    if (!budget.spend()) return;
                    canvas.save();
                    canvas.translate(x + at.tw / 2, y + at.th / 2);
                    canvas.rotate(at.rotation);
                    canvas.translate(-at.tw / 2, -at.th / 2);
                    canvas.drawImageRect(mark.image, {cx, cy, cx + mark.w, cy + mark.h}, mark.paint);
                    canvas.restore();
                }
                if (!repeats(step)) break;
            }
        }
        if (!repeats(step)) break;
    }
}

}  // namespace qw::render
