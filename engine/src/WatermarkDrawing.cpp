/*
 * Turns the engine's settings into drawn watermarks. It builds the mark's paint from colour and
 * opacity and lays the text out as a paragraph. It paints that paragraph, outline first, into a
 * cached text surface, and clears a cached output surface that wraps the engine's `pixels`. It
 * then places copies of the text image as one mark, a row or a grid. Both cached surfaces live in
 * the engine's impl and are remade only when their size, or the buffer under the output, changes.
 * implOf throws until a font manager exists, so the impl must be initialized before any step runs.
 */
#include "WatermarkDrawing.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

#include "LibQorvilineWatermarkImpl.h"

namespace qw::render {

namespace {

// A step under one pixel would pile marks onto each other without end (and a negative one
// never leaves the loop); such a step places the first mark of each loop only.
bool repeats(float step) { return step >= 1.0f; }

// Every step that needs the font manager or the cached surfaces goes through this check, so a
// missing impl surfaces as a std::runtime_error rather than a null dereference.
LibQorvilineWatermarkImpl& implOf(const LibQorvilineWatermark& engine) {
    if (!engine.impl || !engine.impl->fontMgr)
        throw std::runtime_error("Font manager not initialized. Call initLibQorvilineWatermarkImpl() first.");
    return *engine.impl;
}

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

uint8_t markAlpha(float opacity) {
    const float scaled = opacity * 255.0f;
    // The negated test also catches NaN, which maps to 0. Example: opacity 0.5 gives 127.5, which
    // truncates to 127.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

uint32_t argb(WatermarkColor color) {
    return (uint32_t{color.a} << 24) | (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
}

draw::Paint markPaint(const LibQorvilineWatermark& engine) {
    draw::Paint paint{.argb = argb(engine.color)};
    paint.setAlpha(markAlpha(engine.opacity));
    return paint;
}

// Example: a width of 500 wraps text at 400; a width of 0 or below gives FLT_MAX, so the paragraph
// never wraps.
float layoutWidth(int32_t width) { return width > 0 ? static_cast<float>(width) * 0.8f : FLT_MAX; }

float textSize(const LibQorvilineWatermark& engine) {
    // Example: fontSize 40 with fontSizeScale 1.5 gives 60, checked against the largest surface
    // side before any layout uses it.
    const float size = engine.fontSize * engine.fontSizeScale;
    // A glyph's em square alone would not fit into the largest text surface.
    if (size > static_cast<float>(draw::Surface::kMaxDimension))
        throw std::runtime_error("Font size " + std::to_string(size) + " is too large for the text surface");
    return size;
}

draw::TextStyle textStyle(const LibQorvilineWatermark& engine) {
    return {.families = {engine.fontName},
            .size = textSize(engine),
            .argb = argb(engine.color),
            .letterSpacing = engine.letterSpacing};
}

draw::ParagraphStyle paragraphStyle() { return {.justified = true}; }

Text layOutText(const LibQorvilineWatermark& engine) {
    Text text;
    text.paragraph = std::make_unique<draw::Paragraph>(*implOf(engine).fontMgr, paragraphStyle(),
                                                       textStyle(engine), engine.text.c_str());
    text.paragraph->layout(layoutWidth(engine.width));
    text.tw = text.paragraph->maxIntrinsicWidth();
    text.th = text.paragraph->height();
    return text;
}

draw::Image drawTextImage(LibQorvilineWatermark& engine, const Text& text) {
    LibQorvilineWatermarkImpl& impl = implOf(engine);
    // Compared as floats first: a huge text must not overflow the conversion.
    const auto side = [](float length) {
        // Examples: 57.8 becomes 100, 250.9 becomes 250, and NaN becomes 100. A length past the
        // limit becomes one over it, avoiding a float-to-int overflow, and surface creation is
        // then handed that size.
        const float whole = std::trunc(length);
        if (!(whole > 100.0f)) return 100;
        return whole > static_cast<float>(draw::Surface::kMaxDimension) ? draw::Surface::kMaxDimension + 1
                                                                         : static_cast<int>(whole);
    };
    const int w = side(text.tw), h = side(text.th);
    if (!impl.textSurface || impl.textSurface->width() != w || impl.textSurface->height() != h) {
        // The old surface is dropped before the new one is made, so both never exist at once.
        impl.textSurface.reset();
        impl.textSurface = draw::Surface::makeRaster(w, h);
        if (!impl.textSurface)
            throw std::runtime_error("Failed to create the text surface of " + sizeText(w, h) + " pixels");
    }
    draw::Canvas canvas(*impl.textSurface);
    // The cached surface still holds the previous frame's text until it is cleared.
    canvas.clear();
    if (engine.strokeWidth > 0) {
        draw::Paint outline{.argb = argb(engine.strokeColor),
                            .style = draw::Paint::Style::Stroke,
                            .strokeWidth = engine.strokeWidth};
        outline.setAlpha(markAlpha(engine.opacity));
        // The outline is a second layout of the same text, painted under the fill.
        draw::Paragraph stroked(*impl.fontMgr, paragraphStyle(), textStyle(engine), engine.text.c_str());
        stroked.layout(layoutWidth(engine.width));
        stroked.setForegroundPaint(outline);
        stroked.paint(canvas, 0, 0);
    }
    text.paragraph->paint(canvas, 0, 0);
    return impl.textSurface->snapshot();
}

draw::Surface* prepareOutput(LibQorvilineWatermark& engine) {
    LibQorvilineWatermarkImpl& impl = implOf(engine);
    const int32_t w = engine.width, h = engine.height;
    // Callers treat null as "nothing to draw" and return early, as test() does.
    if (w <= 0 || h <= 0) {
        impl.outputSurface.reset();
        engine.pixels.clear();
        return nullptr;
    }
    if (w > draw::Surface::kMaxDimension || h > draw::Surface::kMaxDimension)
        throw std::runtime_error("Output size " + sizeText(w, h) + " is too large (at most " +
                                 std::to_string(draw::Surface::kMaxDimension) + " pixels a side)");
    // Four bytes a pixel, computed in size_t so large sides cannot overflow int: 1920 x 1080 needs
    // 8,294,400 bytes.
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    const auto& surface = impl.outputSurface;
    // The buffer is a public member: if anyone resized it the surface must follow its memory.
    const bool current = surface && surface->width() == w && surface->height() == h &&
                         engine.pixels.size() == bytes &&
                         reinterpret_cast<uint8_t*>(surface->row(0)) == engine.pixels.data();
    if (!current) {
        // The old surface points into `pixels`, which resize may move, so it is released first.
        impl.outputSurface.reset();
        engine.pixels.resize(bytes);
        impl.outputSurface = draw::Surface::wrapPixels(engine.pixels.data(), w, h, static_cast<size_t>(w) * 4);
        if (!impl.outputSurface)
            throw std::runtime_error("Failed to create the output surface of " + sizeText(w, h) + " pixels");
    }
    // Cleared every call, so marks from the previous frame never remain.
    draw::Canvas(*impl.outputSurface).clear();
    return impl.outputSurface.get();
}

Placement placement(const LibQorvilineWatermark& engine, float tw, float th) {
    Placement at;
    at.W = static_cast<float>(engine.width);
    at.H = static_cast<float>(engine.height);
    at.tw = tw;
    at.th = th;
    at.rotation = engine.rotation;
    const float px = engine.posX * at.W, py = engine.posY * at.H;
    // A box that would run past the far edge is pulled back to end on it. Example: W 800, tw 300
    // and posX 0.9 give px 720; 720 + 300 exceeds 800, so x1 is 500. A box wider than the frame
    // yields a negative x1, clamped to 0 below.
    const float x1 = static_cast<double>(engine.width) < static_cast<double>(tw) + px ? at.W - tw : px;
    const float y1 = static_cast<double>(engine.height) < static_cast<double>(th) + py ? at.H - th : py;
    at.x2 = x1 < 0 ? 0 : x1;
    at.y2 = y1 < 0 ? 0 : y1;
    return at;
}

// Example: a 300 x 40 box has a diagonal of about 302.65; times 1.2 that is about 363.2, plus a
// spacing of 20 gives about 383.2.
float markStep(float w, float h, float blobSpacing) { return blobSpacing + 1.2f * std::sqrt(w * w + h * h); }

void placeSingle(draw::Canvas& canvas, const MarkImage& mark, const Placement& at) {
    canvas.save();
    // The position is truncated to whole pixels before the rotation about the box's centre is
    // applied.
    canvas.translate(std::trunc(at.x2) + at.tw / 2, std::trunc(at.y2) + at.th / 2);
    canvas.rotate(at.rotation);
    canvas.translate(-at.tw / 2, -at.th / 2);
    canvas.drawImageRect(mark.image, {0, 0, mark.w, mark.h}, mark.paint);
    canvas.restore();
}

void placeRow(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, float yr, float markW,
              float markH, float step) {
    for (int k = 0;; ++k) {
        const float x = static_cast<float>(k) * step;
        // Example: W 800, markW 300 and step 383 draw marks at 0 and 383; the third, at 766, would
        // end at 1066, so the loop stops with two marks.
        if (!(x < at.W) || x + markW > at.W) break;
        canvas.save();
        canvas.translate(x, yr);
        canvas.rotate(at.rotation, markW / 2, markH / 2);
        canvas.drawImageRect(mark.image, {0, 0, mark.w, mark.h}, mark.paint);
        canvas.restore();
        if (!repeats(step)) break;
    }
}

void placeGrid(draw::Canvas& canvas, const MarkImage& mark, const Placement& at, float blobSpacing,
               float blobOffsetFactor, float posX, float posY) {
    const float step = markStep(at.tw, at.th, blobSpacing);
    const float d = markStep(at.tw, at.th, 0);  // the cell without the spacing
    // posX 0.5 leaves the grid unshifted, while posX 1 slides it a whole step right.
    const float offX = (posX - 0.5f) * step * 2;
    const float offY = (posY - 0.5f) * step * 2;
    const float shift = blobOffsetFactor * step;
    // Offsets the image so it sits centred in a cell of side d, measured in the rotated frame.
    const float cx = d / 2 - at.tw / 2;
    const float cy = d / 2 - at.th / 2;
    // Rows run while n x step < H + step, giving one row past the bottom edge; rows lying wholly
    // above the top are skipped.
    for (int n = 0; static_cast<float>(n) * step < at.H + step; ++n) {
        const float y = static_cast<float>(n) * step + offY;
        if (y + step > 0) {
            const float rowShift = n % 2 == 1 ? shift : 0;
            for (int m = 0; static_cast<float>(m) * step < at.W + step; ++m) {
                const float x = static_cast<float>(m) * step + rowShift + offX;
                // Only cells that overlap the frame horizontally and begin above its bottom edge
                // are drawn.
                if (x + step > 0 && x < at.W && y < at.H) {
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
