/*
 * Renders one frame. It mirrors the tracks into members for the frame, lays out and draws the text
 * image, and scales the mark by the swing. It then places the marks on the surface that
 * prepareOutput returns. It always returns an empty vector.
 */
#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "WatermarkDrawing.h"

namespace {

// The size swing: only a motion on "fontSizeScaleSwings" scales the marks (evaluating it
// advances the motion); a static or keyframed track leaves them at full size.
double swingScale(LibQorvilineWatermark& engine) {
    const auto& tracks = engine.impl->animSet.tracks;
    const auto found = tracks.find(ParamNames.at(WatermarkParam::FontSizeScaleSwings));
    if (found == tracks.end() || !found->second.func) return 1.0;
    return found->second.getValue(engine.frame);
}

}  // namespace

std::vector<uint8_t> LibQorvilineWatermark::render() {
    using namespace qw::render;
    syncFromAnimSet(frame);
    const qw::draw::Paint paint = markPaint(*this);
    const Text text = layOutText(*this);
    const qw::draw::Image image = drawTextImage(*this, text);
    qw::draw::Surface* output = prepareOutput(*this);
    // This runs before the null-output check, so the swing motion advances even on frames that
    // draw nothing.
    const double s = swingScale(*this);
    if (!output) return {};

    const auto iw = static_cast<double>(image.width()), ih = static_cast<double>(image.height());
    const MarkImage mark{image, paint, static_cast<float>(iw * s), static_cast<float>(ih * s)};
    const Placement at = placement(*this, text.tw, text.th);
    qw::draw::Canvas canvas(*output);
    placeMarks(canvas, mark, at, *this, [&] {
        // The extra row is skipped unless the area is wide enough for one mark, and a NaN width
        // fails this test too.
        if (!(at.W > 0 && at.tw <= at.W)) return;
        const float step = markStep(at.tw, at.th, blobSpacing);
        // The row is centred on y2 and clamped to the top, then to the bottom: with H 100, th 20
        // and y2 95, yr is 85 and then 80.
        float yr = at.y2 - at.th / 2;
        if (yr < 0) yr = 0;
        if (at.H < at.th + yr) yr = at.H - at.th;
        placeRow(canvas, mark, at, yr, at.tw, at.th, step);
    });
    return {};
}
