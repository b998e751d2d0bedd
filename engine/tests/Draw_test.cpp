// The drawing module: surfaces, the canvas's image drawing, paragraphs, fonts and the shaper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "PixelProbe.h"
#include "draw/Canvas.h"
#include "draw/FontManager.h"
#include "draw/Paragraph.h"
#include "draw/Shaper.h"
#include "draw/Surface.h"
#include "draw/Texels.h"

namespace qw::draw {
namespace {

using test::Box;
using test::Pixels;

// Hands the probe row 0's address and the surface's own row stride, so it reads the surface's
// pixels as they stand after drawing.
Pixels pixelsOf(Surface& surface) {
    return {nullptr, reinterpret_cast<const uint8_t*>(surface.row(0)), surface.width(), surface.height(), surface.rowBytes()};
}

// A surface with one opaque white w x h rectangle at (x, y).
std::shared_ptr<Surface> rectangleSurface(int width, int height, int x, int y, int w, int h) {
    // 0xFFFFFFFF is opaque white in every channel. The rectangle must lie inside the surface,
    // since rows are indexed without bounds.
    auto surface = Surface::makeRaster(width, height);
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) surface->row(j)[i] = 0xFFFFFFFFu;
    return surface;
}

// Only the alpha is set; drawImageRect multiplies the whole image by it.
Paint alphaPaint(uint8_t alpha) {
    Paint paint;
    paint.setAlpha(alpha);
    return paint;
}

// 37 pixels × 4 bytes gives a row of 148 bytes with no padding.
TEST(Surface, RasterStartsTransparentWithPackedRows) {
    auto surface = Surface::makeRaster(37, 5);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->rowBytes(), 37u * 4);
    EXPECT_TRUE(test::inkBox(pixelsOf(*surface)).empty());
}

// Zero, negative and oversize dimensions are refused by both constructors. wrapPixels also refuses
// a stride of 15, below the 4 × 4 = 16 bytes a row needs, and null memory.
TEST(Surface, RefusesSizesItCannotHold) {
    const std::vector<std::pair<int, int>> sizes = {{0, 10}, {10, 0}, {-1, 10}, {Surface::kMaxDimension + 1, 1}};
    for (const auto& [w, h] : sizes) {
        EXPECT_FALSE(Surface::makeRaster(w, h)) << w << " x " << h;
        std::vector<uint8_t> memory(64);
        EXPECT_FALSE(Surface::wrapPixels(memory.data(), w, h, 16)) << w << " x " << h;
    }
    std::vector<uint8_t> memory(64);
    EXPECT_FALSE(Surface::wrapPixels(memory.data(), 4, 4, 15));  // rows shorter than the width
    EXPECT_FALSE(Surface::wrapPixels(nullptr, 4, 4, 16));
}

// The buffer starts as 0xAB everywhere, so an all-zero buffer after clear() proves the canvas
// wrote into the wrapped memory itself.
TEST(Surface, WrappedPixelsAreDrawnInPlace) {
    std::vector<uint8_t> memory(8 * 4 * 4, 0xAB);
    auto surface = Surface::wrapPixels(memory.data(), 8, 4, 8 * 4);
    ASSERT_TRUE(surface);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(surface->row(0)), memory.data());
    Canvas canvas(*surface);
    canvas.clear();
    EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](uint8_t v) { return v == 0; }));
    auto image = rectangleSurface(2, 2, 0, 0, 2, 2)->snapshot();
    // The rectangle is left, top, right, bottom. The image lands on pixels x 3..4, y 1..2, which
    // is why (2, 1) and (5, 2) stay empty.
    canvas.drawImageRect(image, {3, 1, 5, 3}, alphaPaint(255));
    // B, G, R, A in memory.
    const Pixels p = test::pixelsOf(memory, 8, 4);
    EXPECT_EQ(p.a(3, 1), 255);
    EXPECT_EQ(p.r(4, 2), 255);
    EXPECT_EQ(p.a(2, 1), 0);
    EXPECT_EQ(p.a(5, 2), 0);
}

// inkBox ends are exclusive: the 4 × 3 rectangle at (10, 5) reports x 10..14 and y 5..8. Clearing
// the surface afterwards must not reach the snapshot.
TEST(Image, KeepsSizeAndIsUnchangedByLaterDrawing) {
    auto surface = rectangleSurface(30, 20, 10, 5, 4, 3);
    const Image image = surface->snapshot();
    EXPECT_EQ(image.width(), 30);
    EXPECT_EQ(image.height(), 20);
    EXPECT_FALSE(image.empty());
    Canvas(*surface).clear();
    EXPECT_TRUE(surface->snapshot().empty());
    auto target = Surface::makeRaster(30, 20);
    Canvas(*target).drawImageRect(image, {0, 0, 30, 20}, alphaPaint(255));
    const Box box = test::inkBox(pixelsOf(*target));
    EXPECT_EQ(box.x0, 10);
    EXPECT_EQ(box.y0, 5);
    EXPECT_EQ(box.x1, 14);
    EXPECT_EQ(box.y1, 8);
}

// The translation (7, 9) plus the rectangle's origin (2, 3) puts ink at x 9..14 and y 12..16.
// Drawing white with alpha a must leave exactly a in every channel.
TEST(Canvas, WholePixelCopyIsExactAndMultipliedByAlpha) {
    struct Case {
        uint8_t alpha;
        uint8_t expected;
    };
    for (const Case c : {Case{255, 255}, Case{71, 71}, Case{128, 128}, Case{1, 1}}) {
        auto target = Surface::makeRaster(40, 30);
        const Image image = rectangleSurface(10, 10, 2, 3, 5, 4)->snapshot();
        Canvas canvas(*target);
        canvas.translate(7, 9);
        canvas.drawImageRect(image, {0, 0, 10, 10}, alphaPaint(c.alpha));
        const Pixels p = pixelsOf(*target);
        const Box box = test::inkBox(p);
        EXPECT_EQ(box.x0, 9);
        EXPECT_EQ(box.y0, 12);
        EXPECT_EQ(box.x1, 14);
        EXPECT_EQ(box.y1, 16);
        EXPECT_EQ(p.a(10, 13), c.expected) << int(c.alpha);
        EXPECT_EQ(p.g(10, 13), c.expected) << int(c.alpha);
    }
}

// A zero width, a zero height, a right edge left of the left edge and a NaN edge all draw nothing,
// as does alpha 0.
TEST(Canvas, EmptyOrTransparentDrawsNothing) {
    const Image image = rectangleSurface(10, 10, 0, 0, 10, 10)->snapshot();
    const std::vector<Rect> rects = {{0, 0, 0, 10}, {0, 0, 10, 0}, {5, 5, 0, 10}, {0, 0, NAN, 10}};
    for (const Rect& rect : rects) {
        auto target = Surface::makeRaster(20, 20);
        Canvas(*target).drawImageRect(image, rect, alphaPaint(255));
        EXPECT_TRUE(test::inkBox(pixelsOf(*target)).empty());
    }
    auto target = Surface::makeRaster(20, 20);
    Canvas(*target).drawImageRect(image, {0, 0, 10, 10}, alphaPaint(0));
    EXPECT_TRUE(test::inkBox(pixelsOf(*target)).empty());
}

// The translation moves the bar's centre (10, 2) to (30, 30). A quarter turn about it gives x
// 28..32 and y 20..40. The threshold of 127 ignores the anti-aliased edges.
TEST(Canvas, RotatesClockwiseAboutAPoint) {
    // A 20 x 4 bar turned a quarter turn about its own centre stands 4 x 20.
    const Image image = rectangleSurface(20, 4, 0, 0, 20, 4)->snapshot();
    auto target = Surface::makeRaster(60, 60);
    Canvas canvas(*target);
    canvas.save();
    canvas.translate(20, 28);
    canvas.rotate(90, 10, 2);
    canvas.drawImageRect(image, {0, 0, 20, 4}, alphaPaint(255));
    canvas.restore();
    const Box box = test::inkBox(pixelsOf(*target), 127);
    EXPECT_EQ(box.x0, 28);
    EXPECT_EQ(box.x1, 32);
    EXPECT_EQ(box.y0, 20);
    EXPECT_EQ(box.y1, 40);
    // Restore brings back the untransformed canvas.
    canvas.drawImageRect(image, {0, 0, 20, 4}, alphaPaint(255));
    EXPECT_EQ(pixelsOf(*target).a(0, 0), 255);
}

// Every even column is opaque, so each 4 × 4 source block averages to about half of 255. Sampling
// only one source pixel would give 0 or 255 instead. The interior 4..11 avoids the edges.
TEST(Canvas, ShrinkingAveragesInsteadOfSkipping) {
    // One-pixel stripes shrunk to a quarter become an even grey, not stripes.
    auto stripes = Surface::makeRaster(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; x += 2) stripes->row(y)[x] = 0xFFFFFFFFu;
    const Image image = stripes->snapshot();
    auto target = Surface::makeRaster(16, 16);
    Canvas(*target).drawImageRect(image, {0, 0, 16, 16}, alphaPaint(255));
    const Pixels p = pixelsOf(*target);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) EXPECT_NEAR(p.a(x, y), 128, 3) << x << "," << y;
}

// Each channel is drawn from 0..a, so the source is premultiplied. Forty draws with random
// translation, rotation, scale 0.2..3.1 and alpha must keep every channel at or below its alpha.
// The fixed seed makes the run repeatable.
TEST(Canvas, StaysPremultipliedUnderAnyTransformAndAlpha) {
    std::mt19937 random(7);
    auto source = Surface::makeRaster(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint32_t a = random() % 256;
            const auto channel = [&] { return a ? random() % (a + 1) : 0; };
            source->row(y)[x] = (a << 24) | (channel() << 16) | (channel() << 8) | channel();
        }
    const Image image = source->snapshot();
    auto target = Surface::makeRaster(80, 80);
    Canvas canvas(*target);
    for (int i = 0; i < 40; ++i) {
        canvas.save();
        canvas.translate(static_cast<float>(random() % 800) / 10, static_cast<float>(random() % 800) / 10);
        canvas.rotate(static_cast<float>(random() % 360));
        const float s = 0.2f + static_cast<float>(random() % 30) / 10;
        canvas.drawImageRect(image, {0, 0, 24 * s, 24 * s}, alphaPaint(static_cast<uint8_t>(random())));
        canvas.restore();
    }
    EXPECT_TRUE(test::premultiplied(pixelsOf(*target)));
    EXPECT_FALSE(test::inkBox(pixelsOf(*target)).empty());
}

// The row blenders, each against sample(), mul255() and srcOver() one pixel at a time.
struct RowBlender {
    const char* name;
    void (*blend)(uint32_t* out, int count, const Image::Level& level, int64_t fu, int64_t fv, int64_t du, int64_t dv,
                  uint32_t alpha);
};
// blendRowWide must return a multiple of 8 within 0..count. blendRow finishes the rest from the
// coordinate reached after that many steps, fu + du × wide.
const RowBlender kRowBlenders[] = {
    {"four channels at once", blendRow},
    {"eight pixels at once, then the rest",
     [](uint32_t* out, int count, const Image::Level& level, int64_t fu, int64_t fv, int64_t du, int64_t dv,
        uint32_t alpha) {
         const int wide = blendRowWide(out, count, level, fu, fv, du, dv, alpha);
         ASSERT_GE(wide, 0);
         ASSERT_LE(wide, count);
         ASSERT_EQ(wide % 8, 0);
         blendRow(out + wide, count - wide, level, fu + du * wide, fv + dv * wide, du, dv, alpha);
     }},
};

// About a quarter of the pixels are fully transparent, so the blenders' skip of zero samples gets
// exercised.
Image randomImage(std::mt19937& random, int width, int height) {
    auto source = Surface::makeRaster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t a = random() % 4 == 0 ? 0 : random() % 256;
            const auto channel = [&] { return a ? random() % (a + 1) : 0; };
            source->row(y)[x] = (a << 24) | (channel() << 16) | (channel() << 8) | channel();
        }
    return source->snapshot();
}

// Each expected pixel is built one at a time. A zero sample leaves the destination unchanged;
// otherwise the sample is scaled by alpha and composited over it. Lengths 0..44 cover up to five
// blocks of 8 plus a remainder.
TEST(Texels, RowBlendsMatchThePerPixelArithmetic) {
    // Rows of every length up to five blocks and a remainder; steps from shrinking to enlarging,
    // both ways; starts before, inside and past the level; coordinates and steps that do not fit
    // 32 bits.
    std::mt19937 random(11);
    const Image images[] = {randomImage(random, 16, 12), randomImage(random, 200, 3), randomImage(random, 2, 30)};
    for (const RowBlender& blender : kRowBlenders)
        for (const Image& image : images) {
            const Image::Level& level = image.level(0);
            for (int trial = 0; trial < 300; ++trial) {
                const int count = trial % 45;
                std::vector<uint32_t> row(count);
                for (uint32_t& pixel : row) {
                    const uint32_t a = random() % 256;
                    // The destination rows are premultiplied with red left at zero, and a third of
                    // them are fully empty.
                    pixel = random() % 3 == 0 ? 0 : (a << 24) | ((random() % (a + 1)) << 8) | (random() % (a + 1));
                }
                std::vector<uint32_t> expected = row;
                // Starts range from two pixels before the level to two past its far edge.
                const int64_t span = static_cast<int64_t>(level.width + 4) << 16;
                int64_t fu = static_cast<int64_t>(random() % span) - (2 << 16);
                const int64_t fv = static_cast<int64_t>(random() % ((level.height + 4) << 16)) - (2 << 16);
                // du spans ±2 pixels per step and dv ±0.25 pixel, covering shrinking and enlarging
                // in both directions.
                int64_t du = static_cast<int64_t>(random() % (1 << 18)) - (1 << 17);
                const int64_t dv = static_cast<int64_t>(random() % (1 << 15)) - (1 << 14);
                if (trial % 50 == 7) fu += int64_t{1} << 40;  // far outside, beyond 32 bits
                // With du positive, the coordinate reaches 2^31 at the fourth pixel, so products
                // like du × x must be computed in 64 bits.
                if (trial % 50 == 9) fu = (int64_t{1} << 31) - du * 3;  // leaves 32 bits inside the row
                if (trial % 50 == 11) du = -(int64_t{1} << 40);            // a step beyond 32 bits
                // A third of the trials use full alpha, the case a blender may treat separately.
                const uint32_t alpha = trial % 3 == 0 ? 255 : random() % 256;
                for (int x = 0; x < count; ++x)
                    if (const uint32_t s = sample(level, fu + du * x, fv + dv * x))
                        expected[x] = srcOver(mul255(s, alpha), expected[x]);
                blender.blend(row.data(), count, level, fu, fv, du, dv, alpha);
                ASSERT_EQ(row, expected) << blender.name << ", level " << level.width << " x " << level.height
                                         << ", trial " << trial;
            }
        }
}

// Each test gets its own FontManager.
class Fonts : public ::testing::Test {
protected:
    std::shared_ptr<FontManager> fonts = FontManager::create();
};

// maxIntrinsicWidth stays the one-line width whatever the layout width. At half that width, "HH HH
// HH" needs at least three lines.
TEST_F(Fonts, ParagraphMeasuresOneLineAndWrapsAtTheWidth) {
    ASSERT_TRUE(fonts);
    const TextStyle style{.families = {"DejaVu Sans"}, .size = 40};
    Paragraph one(*fonts, {.justified = true}, style, "HH HH HH");
    one.layout(1e9f);
    Paragraph wrapped(*fonts, {.justified = true}, style, "HH HH HH");
    wrapped.layout(one.maxIntrinsicWidth() / 2);
    EXPECT_GT(one.maxIntrinsicWidth(), 100);
    EXPECT_FLOAT_EQ(wrapped.maxIntrinsicWidth(), one.maxIntrinsicWidth());
    EXPECT_GE(wrapped.height(), 2.9f * one.height());
    // A word wider than the width breaks between characters.
    Paragraph word(*fonts, {}, style, "HHHHHHHH");
    word.layout(60);
    // At size 40 in 60 pixels, the eight letters break between characters onto three or more
    // lines.
    EXPECT_GE(word.height(), 3 * one.height());
}

// Spacing 5 over "abcd" adds 15 ± 0.5, i.e. three gaps of 5. The text stops at the embedded zero
// byte, so it measures the same as "ab".
TEST_F(Fonts, LetterSpacingWidensAndTextEndsAtAZeroByte) {
    TextStyle style{.families = {"DejaVu Sans"}, .size = 20};
    Paragraph plain(*fonts, {}, style, "abcd");
    plain.layout(1e9f);
    style.letterSpacing = 5;
    Paragraph spaced(*fonts, {}, style, "abcd");
    spaced.layout(1e9f);
    // Three gaps between four letters.
    EXPECT_NEAR(spaced.maxIntrinsicWidth() - plain.maxIntrinsicWidth(), 15, 0.5);
    const char withZero[] = "ab\0cd";
    Paragraph cut(*fonts, {}, {.families = {"DejaVu Sans"}, .size = 20}, withZero);
    cut.layout(1e9f);
    Paragraph ab(*fonts, {}, {.families = {"DejaVu Sans"}, .size = 20}, "ab");
    ab.layout(1e9f);
    EXPECT_FLOAT_EQ(cut.maxIntrinsicWidth(), ab.maxIntrinsicWidth());
}

// A size of zero, below zero or NaN gives an empty layout, zero wide and zero high.
TEST_F(Fonts, SizeNotAboveZeroShowsNothing) {
    for (const float size : {0.0f, -3.0f, NAN}) {
        Paragraph paragraph(*fonts, {}, {.families = {"DejaVu Sans"}, .size = size}, "abc");
        paragraph.layout(100);
        EXPECT_EQ(paragraph.maxIntrinsicWidth(), 0);
        EXPECT_EQ(paragraph.height(), 0);
    }
}

// At size 40, the two CJK characters measuring 80 means 40 each, i.e. full width.
TEST_F(Fonts, MissingFamilyFallsBackForLatinCjkAndColourEmoji) {
    // "PingFang SC" is not installed: fontconfig's substitute serves, CJK comes from a CJK face
    // (full-width glyphs, not the narrow boxes of missing glyphs) and emoji in colour.
    const TextStyle style{.families = {"PingFang SC"}, .size = 40, .argb = 0xFFFF0000};
    Paragraph cjk(*fonts, {}, style, "水印");
    cjk.layout(1e9f);
    EXPECT_NEAR(cjk.maxIntrinsicWidth(), 80, 1);

    Paragraph whole(*fonts, {}, style, "@Qorvi水印🏓🥰");
    whole.layout(1e9f);
    auto surface = Surface::makeRaster(static_cast<int>(whole.maxIntrinsicWidth()) + 1,
                                       static_cast<int>(whole.height()) + 1);
    Canvas canvas(*surface);
    whole.paint(canvas, 0, 0);
    const Pixels p = pixelsOf(*surface);
    // Red counts opaque pixels with no green or blue, i.e. the text fill. Coloured counts green
    // above 150, which the red fill never has.
    int red = 0, coloured = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (p.a(x, y) < 200) continue;
            if (p.g(x, y) == 0 && p.b(x, y) == 0) ++red;
            if (p.g(x, y) > 150) ++coloured;  // yellow faces, white ball: never the red text
        }
    EXPECT_GT(red, 300);
    EXPECT_GT(coloured, 200);
    EXPECT_TRUE(test::premultiplied(p));
}

// 0xFF0000FF is opaque blue. The middle of the glyph must stay empty and the column just inside
// the left edge must be pure blue.
TEST_F(Fonts, StrokePaintDrawsOutlinesOnly) {
    // A full block stroked shows its edge in the stroke colour and leaves its middle empty.
    Paragraph block(*fonts, {}, {.families = {"DejaVu Sans"}, .size = 80}, "█");
    block.layout(1e9f);
    block.setForegroundPaint({.argb = 0xFF0000FF, .style = Paint::Style::Stroke, .strokeWidth = 4});
    auto surface = Surface::makeRaster(120, 120);
    Canvas canvas(*surface);
    block.paint(canvas, 10, 10);
    const Pixels p = pixelsOf(*surface);
    const Box box = test::inkBox(p, 127);
    ASSERT_FALSE(box.empty());
    const int cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    EXPECT_EQ(p.a(cx, cy), 0);
    EXPECT_EQ(p.b(box.x0 + 1, cy), 255);
    EXPECT_EQ(p.r(box.x0 + 1, cy), 0);
}

// make fails without a font manager. Four blocks measure twice two within 2 pixels at the same
// height.
TEST_F(Fonts, ShaperReportsTheShapedBounds) {
    const auto shaper = Shaper::make(fonts);
    ASSERT_TRUE(shaper);
    EXPECT_FALSE(Shaper::make(nullptr));
    const auto one = shaper->shape("██", 40, 1e9f);
    const auto two = shaper->shape("████", 40, 1e9f);
    ASSERT_TRUE(one && two);
    EXPECT_NEAR(two->width(), 2 * one->width(), 2);
    EXPECT_NEAR(one->height(), two->height(), 0.5);
    // Lines break between words only: a word wider than the width stays whole on one line.
    const auto wrapped = shaper->shape("██ ██", 40, one->width() + 2);
    ASSERT_TRUE(wrapped);
    EXPECT_GT(wrapped->height(), 1.8f * one->height());
    const auto wholeWord = shaper->shape("████", 40, one->width() + 2);
    ASSERT_TRUE(wholeWord);
    EXPECT_NEAR(wholeWord->width(), two->width(), 0.5);
    EXPECT_NEAR(wholeWord->height(), one->height(), 0.5);
    // Empty text and size 0 both return no shape.
    EXPECT_FALSE(shaper->shape("", 40, 100));
    EXPECT_FALSE(shaper->shape("ab", 0, 100));
}

}  // namespace
}  // namespace qw::draw
