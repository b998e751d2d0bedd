#include "render/Render.h"

#include <stdexcept>

#include "draw/Canvas.h"
#include "render/FrameValues.h"
#include "render/Output.h"
#include "render/Placement.h"
#include "render/TextImage.h"

namespace qw::render {

LibQorvilineWatermarkImpl& recordWithFonts(const LibQorvilineWatermark& engine) {
    if (!engine.impl || !engine.impl->fontMgr)
        throw std::runtime_error("Font manager not initialized. Call initLibQorvilineWatermarkImpl() first.");
    return *engine.impl;
}

namespace {

// The size swing: only a motion on "fontSizeScaleSwings" scales the marks (evaluating it
// advances the motion); a static or keyframed track leaves them at full size.
double swingScale(LibQorvilineWatermarkImpl& record, int32_t frame) {
    const auto& tracks = record.animSet.tracks;
    const auto found = tracks.find(ParamNames.at(WatermarkParam::FontSizeScaleSwings));
    if (found == tracks.end() || !found->second.func) return 1.0;
    return found->second.getValue(frame);
}

}  // namespace

}  // namespace qw::render

std::vector<uint8_t> LibQorvilineWatermark::render() {
    using namespace qw::render;
    syncFromAnimSet(frame);
    const FrameValues values = frameValues(*this);
    LibQorvilineWatermarkImpl& record = recordWithFonts(*this);
    const qw::draw::Paint paint = markPaint(values);
    const TextImage& text = textImage(values, *record.fontMgr, record.textSurface, record.textImage);
    qw::draw::Surface* output = prepareOutput(record.outputSurface, pixels, values.width, values.height);
    const double s = swingScale(record, frame);
    // Without an output there is nothing to draw into; without a text image the frame stays clear.
    if (!output || !text.image) return {};

    const auto iw = static_cast<double>(text.image->width()), ih = static_cast<double>(text.image->height());
    const MarkImage mark{*text.image, paint, static_cast<float>(iw * s), static_cast<float>(ih * s)};
    const Placement at = placement(values, text.tw, text.th);
    qw::draw::Canvas canvas(*output);
    placeMarks(canvas, mark, at, values, [&] {
        if (!(at.W > 0 && at.tw <= at.W)) return;
        const float step = markStep(at.tw, at.th, values.blobSpacing);
        float yr = at.y2 - at.th / 2;
        if (yr < 0) yr = 0;
        if (at.H < at.th + yr) yr = at.H - at.th;
        placeRow(canvas, mark, at, yr, at.tw, at.th, step);
    });
    return {};
}
