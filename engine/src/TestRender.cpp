#include <cmath>

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "WatermarkDrawing.h"

// Like render(), but the one-row layout is sized, spaced and pivoted by the bounds of the text
// as the shaper sets it, and no size swing applies: every mark is drawn at the text image's size.
// The outline is drawn as render() draws it whenever the stroke width is above 0.
std::vector<uint8_t> LibQorvilineWatermark::test() {
    using namespace qw::render;
    syncFromAnimSet(frame);
    const qw::draw::Paint paint = markPaint(*this);
    const float size = textSize(*this);
    const std::optional<qw::draw::Rect> blob =
        impl && impl->shaper ? impl->shaper->shape(text, size, layoutWidth(width)) : std::nullopt;
    const Text laidOut = layOutText(*this);
    const qw::draw::Image image = drawTextImage(*this, laidOut);
    qw::draw::Surface* output = prepareOutput(*this);
    if (!output) return {};

    const MarkImage mark{image, paint, static_cast<float>(image.width()), static_cast<float>(image.height())};
    const Placement at = placement(*this, laidOut.tw, laidOut.th);
    qw::draw::Canvas canvas(*output);
    placeMarks(canvas, mark, at, *this, [&] {
        // Without shaped glyphs there is nothing to size the row by.
        if (!blob) return;
        const float bw = blob->width(), bh = blob->height();
        const float rowStep = markStep(bw, bh, blobSpacing);
        auto yr = static_cast<float>(static_cast<double>(at.y2) - bh / 2.0);
        if (yr < 0) yr = 0;
        if (at.H < yr + bh) yr = at.H - bh;
        placeRow(canvas, mark, at, yr, bw, bh, rowStep);
    });
    return {};
}
