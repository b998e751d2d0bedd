// The second renderer: like render(), but the one-row layout is sized, spaced and pivoted by the
// bounds of the text as the shaper sets it, and no size swing applies (every mark is drawn at the
// text image's size). The outline is drawn as render() draws it whenever the stroke width is
// above 0.
#include "draw/Canvas.h"
#include "render/FrameValues.h"
#include "render/Output.h"
#include "render/Placement.h"
#include "render/Render.h"
#include "render/TextImage.h"

std::vector<uint8_t> LibQorvilineWatermark::test() {
    using namespace qw::render;
    syncFromAnimSet(frame);
    const FrameValues values = frameValues(*this);
    const qw::draw::Paint paint = markPaint(values);
    // Text that cannot be laid out is not shaped either: it draws nothing.
    const std::optional<qw::draw::Rect> blob =
        impl && impl->shaper && canLayOut(values)
            ? impl->shapedBounds.shape(*impl->shaper, values.text, textSize(values), layoutWidth(values.width))
            : std::nullopt;
    LibQorvilineWatermarkImpl& record = recordWithFonts(*this);
    const TextImage& text = textImage(values, *record.fontMgr, record.textSurface, record.textImage);
    qw::draw::Surface* output = prepareOutput(record.outputSurface, pixels, values.width, values.height);
    if (!output || !text.image) return {};

    const MarkImage mark{*text.image, paint, static_cast<float>(text.image->width()),
                         static_cast<float>(text.image->height())};
    const Placement at = placement(values, text.tw, text.th);
    qw::draw::Canvas canvas(*output);
    placeMarks(canvas, mark, at, values, [&] {
        // Without shaped glyphs there is nothing to size the row by.
        if (!blob) return;
        const float bw = blob->width(), bh = blob->height();
        const float rowStep = markStep(bw, bh, values.blobSpacing);
        auto yr = static_cast<float>(static_cast<double>(at.y2) - bh / 2.0);
        if (yr < 0) yr = 0;
        if (at.H < yr + bh) yr = at.H - bh;
        placeRow(canvas, mark, at, yr, bw, bh, rowStep);
    });
    return {};
}
