// render(): buffer handling, placement of the single mark, the row and the grid, paint and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "PixelProbe.h"
#include "render/TextImage.h"

namespace {

using qw::test::Box;
using qw::test::Pixels;

// "█" in DejaVu Sans is a solid box as wide as its advance: marks are easy to find and measure.
constexpr const char* kBlocks = "██";

// Defaults for one render: a single mark in a 600 x 300 frame at full opacity. rotation is in
// turns, so 0.5 means half a turn.
struct Scene {
    int layout = 0;
    int width = 600;
    int height = 300;
    float fontSize = 40;
    float opacity = 1;
    float posX = 0;
    float posY = 0;
    float rotation = 0;  // turns
    float blobSpacing = 0;
    float blobOffsetFactor = 0;
    float strokeWidth = 0;
    std::string text = kBlocks;
};

class Render : public ::testing::Test {
protected:
    LibQorvilineWatermark engine;

    // Every parameter is stored as a static value, with a pure red fill and a pure blue outline so
    // the channels tell fill and outline apart.
    void configure(const Scene& s) {
        engine.setLayoutType(s.layout);
        engine.setFont("DejaVu Sans");
        engine.text = s.text;
        engine.color = {255, 0, 0, 255};
        engine.strokeColor = {0, 0, 255, 255};
        engine.setValue("width", s.width);
        engine.setValue("height", s.height);
        engine.setValue("fontSize", s.fontSize);
        engine.setValue("opacity", s.opacity);
        engine.setValue("posX", s.posX);
        engine.setValue("posY", s.posY);
        engine.setValue("rotation", s.rotation);
        engine.setValue("blobSpacing", s.blobSpacing);
        engine.setValue("blobOffsetFactor", s.blobOffsetFactor);
        engine.setStrokeWidth(s.strokeWidth);
    }
    // Returns a copy, so a later render in the same test cannot change the pixels a test is still
    // checking.
    Pixels draw(const Scene& s) {
        configure(s);
        engine.render();
        return pixels();
    }
    // A copy of the picture, kept apart from later renders.
    Pixels pixels() const { return qw::test::copyOf(engine.pixels, engine.width, engine.height); }
    // The paragraph's one-line width and height for the configured text.
    std::pair<float, float> textSize() {
        // Brings the engine's fields up to the values configure stored before frameValues reads
        // them. Without this call, the measurement would use whatever the last render left.
        engine.syncFromAnimSet(engine.frame);
        const auto text = qw::render::layOutText(qw::render::frameValues(engine), *engine.impl->fontMgr);
        return {text.tw, text.th};
    }
    // Distance between neighbouring marks is blobSpacing + 1.2 x the text's diagonal. For example,
    // tw 80 and th 48 give a diagonal of about 93.3, so the step is about 112.0 at zero spacing.
    float step(float blobSpacing = 0) {
        const auto [tw, th] = textSize();
        return blobSpacing + 1.2f * std::sqrt(tw * tw + th * th);
    }
};

// A fresh engine defaults to the grid layout and a 400 x 300 frame.
TEST_F(Render, FreshEngineDrawsTheGridIntoItsDefaultSize) {
    engine.render();
    EXPECT_EQ(engine.layout, 2);
    EXPECT_EQ(engine.pixels.size(), 400u * 300 * 4);
    EXPECT_GT(qw::test::maxAlpha(pixels()), 0);
}

// Rendering at the same size must reuse the same storage (same data pointer), and a new size must
// resize the buffer.
TEST_F(Render, BufferFollowsTheSizeAndIsReusedWhileItHolds) {
    engine.setValue("width", 640);
    engine.setValue("height", 360);
    engine.render();
    ASSERT_EQ(engine.pixels.size(), 640u * 360 * 4);
    const uint8_t* data = engine.pixels.data();
    engine.render();
    EXPECT_EQ(engine.pixels.data(), data);
    EXPECT_EQ(engine.pixels.size(), 640u * 360 * 4);
    engine.setValue("height", 200);
    engine.render();
    EXPECT_EQ(engine.pixels.size(), 640u * 200 * 4);
}

// After every byte is set to 0xFF, a render must give the same ink box, so render clears the whole
// frame, not only where it draws.
TEST_F(Render, ClearsWhatItDoesNotDraw) {
    draw({.layout = 0});
    const Box mark = qw::test::inkBox(pixels());
    std::fill(engine.pixels.begin(), engine.pixels.end(), 0xFF);
    engine.render();
    const Box again = qw::test::inkBox(pixels());
    EXPECT_EQ(again.x0, mark.x0);
    EXPECT_EQ(again.x1, mark.x1);
    EXPECT_EQ(again.y1, mark.y1);
}

// The buffer is emptied from outside; render must size it back to width x height on its own.
TEST_F(Render, FollowsABufferSomeoneElseResized) {
    draw({.layout = 0});
    engine.pixels.clear();
    engine.pixels.shrink_to_fit();
    engine.render();
    EXPECT_EQ(engine.pixels.size(), 600u * 300 * 4);
    EXPECT_GT(qw::test::maxAlpha(pixels()), 0);
}

TEST_F(Render, NoOutputSizeLeavesAnEmptyBuffer) {
    const std::vector<std::pair<int, int>> sizes = {{0, 300}, {600, 0}, {-5, 300}, {600, -1}};
    // Each bad size follows a normal draw, so an empty buffer can only come from that size.
    for (const auto& [w, h] : sizes) {
        draw({});
        ASSERT_FALSE(engine.pixels.empty());
        EXPECT_NO_THROW(draw({.width = w, .height = h})) << w << " x " << h;
        EXPECT_TRUE(engine.pixels.empty()) << w << " x " << h;
    }
    draw({});  // and back to drawing
    EXPECT_GT(qw::test::maxAlpha(pixels()), 0);
}

// An output that cannot be made leaves an empty buffer; a text image that cannot be made leaves
// the frame transparent at its size. Neither throws.
TEST_F(Render, SizesItCannotAllocateDrawNothing) {
    draw({});
    EXPECT_NO_THROW(draw({.width = 100000, .height = 10}));
    EXPECT_TRUE(engine.pixels.empty());
    // The frame itself can be made here, so the buffer keeps its 600 x 300 size but holds no ink.
    EXPECT_NO_THROW(draw({.fontSize = 200000}));
    ASSERT_EQ(engine.pixels.size(), 600u * 300 * 4);
    EXPECT_EQ(qw::test::maxAlpha(pixels()), 0);
}

TEST_F(Render, SingleMarkStaysInsideTheFrame) {
    struct Case {
        const char* name;
        float posX, posY;
        std::string text;
        bool endsAtRight, endsAtBottom, startsAtLeft;
    };
    // posX and posY of 1 put the mark at the right and bottom edges, and values beyond 1 must not
    // push it out. A text wider than the frame starts at the left edge whatever posX is.
    const std::vector<Case> cases = {
        {"bottom right corner", 1, 1, kBlocks, true, true, false},
        {"beyond the corner", 3, 2, kBlocks, true, true, false},
        {"top left corner", 0, 0, kBlocks, false, false, true},
        {"text wider than the frame", 0.5f, 0, "██████████████████████████████", false, false, true},
    };
    for (const Case& c : cases) {
        const Pixels p = draw({.layout = 0, .width = 300, .height = 200, .posX = c.posX, .posY = c.posY, .text = c.text});
        const Box box = qw::test::inkBox(p, 127);
        ASSERT_FALSE(box.empty()) << c.name;
        if (c.endsAtRight) {
            // The mark may end up to 2 pixels short of the right edge and 6 short of the bottom.
            EXPECT_GE(box.x1, 298) << c.name;
        }
        if (c.endsAtBottom) {
            EXPECT_GE(box.y1, 200 - 6) << c.name;
        }
        if (c.startsAtLeft) {
            EXPECT_LE(box.x0, 2) << c.name;
        }
        EXPECT_LE(box.x1, 300) << c.name;
        EXPECT_LE(box.y1, 200) << c.name;
    }
}

TEST_F(Render, UnknownLayoutDrawsTheSingleMark) {
    const Scene single{.layout = 0, .posX = 0.3f, .posY = 0.4f, .rotation = 0.05f};
    draw(single);
    const std::vector<uint8_t> expected = engine.pixels;
    // Any layout other than 1 or 2 must give exactly the single-mark picture.
    engine.layout = 7;  // only a state document can store this
    engine.render();
    EXPECT_EQ(engine.pixels, expected);
}

TEST_F(Render, RowIsSpacedByTheDiagonalAndStopsBeforeTheRightEdge) {
    for (const float spacing : {0.0f, 25.0f}) {
        const Pixels p = draw({.layout = 1, .width = 700, .height = 200, .posX = 0.9f, .posY = 0.5f,
                               .blobSpacing = spacing});
        const float rowStep = step(spacing);
        const float tw = textSize().first;
        const auto runs = qw::test::columnRuns(p, 0, p.height);
        int expected = 0;
        while (expected * rowStep < 700 && expected * rowStep + tw <= 700) ++expected;
        ASSERT_EQ(static_cast<int>(runs.size()), expected) << spacing;
        // posX is 0.9 here, yet the first mark still starts at the left edge.
        EXPECT_LE(runs[0].start, 2);  // the row ignores posX
        for (size_t k = 1; k < runs.size(); ++k)
            EXPECT_NEAR(runs[k].start - runs[k - 1].start, rowStep, 1.5) << spacing;
        EXPECT_LE(runs.back().end, 700);
    }
}

// The first mark already fails start + tw <= width, so the row has no marks.
TEST_F(Render, RowOfATextWiderThanTheFrameDrawsNothing) {
    const Pixels p = draw({.layout = 1, .width = 100, .height = 100, .text = "████████"});
    EXPECT_EQ(qw::test::maxAlpha(p), 0);
}

TEST_F(Render, GridStartsAtTheTopLeftAndSlidesWithThePosition) {
    // The comma operator configures the default scene before the text is measured.
    const auto [tw, th] = (configure({}), textSize());
    const float d = step(0);
    // Offset of a mark's image inside its d x d cell, which centres the text. For example, d 112
    // and tw 80 give cx = 56 - 40 = 16.
    const float cx = d / 2 - tw / 2, cy = d / 2 - th / 2;
    // Where the text's ink starts inside its image.
    const Box single = qw::test::inkBox(draw({.layout = 0, .posX = 0, .posY = 0}), 127);

    // With posX and posY at 0.5, the first grid mark sits at the cell offset from the top left,
    // with no slide.
    const Pixels centred = draw({.layout = 2, .posX = 0.5f, .posY = 0.5f});
    const Box first = qw::test::inkBox(centred, 127);
    EXPECT_NEAR(first.x0, single.x0 + cx, 1.5);
    EXPECT_NEAR(first.y0, single.y0 + cy, 1.5);
    // A band 2 to 4 pixels below the top of row n's ink, thin enough to cross only the marks of
    // that row.
    const auto rowBand = [&](int n) { return std::pair<int, int>(single.y0 + cy + n * d + 2, single.y0 + cy + n * d + 4); };
    const auto [b0, b1] = rowBand(0);
    const auto centredRuns = qw::test::columnRuns(centred, b0, b1);
    ASSERT_GE(centredRuns.size(), 3u);

    // posX 0.25 moves every column half a step left.
    const auto leftRuns = qw::test::columnRuns(draw({.layout = 2, .posX = 0.25f, .posY = 0.5f}), b0, b1);
    ASSERT_GE(leftRuns.size(), 3u);
    // Comparing left[k] with centred[k-1] + d/2 is the same as comparing it with centred[k] - d/2,
    // which is half a step left. The first and last runs are not compared.
    for (size_t k = 1; k + 1 < leftRuns.size(); ++k)
        EXPECT_NEAR(leftRuns[k].start, centredRuns[k - 1].start + d / 2, 1.5) << k;

    // blobOffsetFactor 0.5 moves every odd row half a step right and leaves even rows.
    const Pixels shifted = draw({.layout = 2, .posX = 0.5f, .posY = 0.5f, .blobOffsetFactor = 0.5f});
    const auto evenRuns = qw::test::columnRuns(shifted, b0, b1);
    ASSERT_EQ(evenRuns.size(), centredRuns.size());
    // Even rows must stay exactly where they were.
    EXPECT_EQ(evenRuns[0].start, centredRuns[0].start);
    const auto [o0, o1] = rowBand(1);
    const auto oddRuns = qw::test::columnRuns(shifted, o0, o1);
    const auto unshiftedOdd = qw::test::columnRuns(centred, o0, o1);
    ASSERT_GE(oddRuns.size(), 2u);
    // The first odd-row mark moves right by half a step.
    EXPECT_NEAR(oddRuns[0].start, unshiftedOdd[0].start + d / 2, 1.5);
}

TEST_F(Render, OutlineLiesUnderTheFillWithTheAlphaAppliedTwice) {
    const Scene fillOnly{.layout = 0, .fontSize = 80, .opacity = 0.5f, .posX = 0.2f, .posY = 0.2f, .text = "█"};
    const Box fill = qw::test::inkBox(draw(fillOnly), 100);
    const int cy = (fill.y0 + fill.y1) / 2, cx = (fill.x0 + fill.x1) / 2;
    // Before the outline is added, a pixel just right of the fill is empty, so any ink found there
    // later belongs to the stroke.
    EXPECT_EQ(pixels().a(fill.x1 + 2, cy), 0);

    Scene outlined = fillOnly;
    outlined.strokeWidth = 8;
    const Pixels p = draw(outlined);
    // Inside: the fill, red at the opacity's alpha 127, no blue.
    EXPECT_EQ(p.a(cx, cy), 127);
    EXPECT_EQ(p.r(cx, cy), 127);
    EXPECT_EQ(p.b(cx, cy), 0);
    // Just outside the fill: only the outline, blue at 127 x 127 / 255.
    EXPECT_NEAR(p.a(fill.x1 + 1, cy), 63, 2);
    // Alpha equal to blue and zero red means pure premultiplied blue from the outline alone. 127 x
    // 127 / 255 is about 63.3, hence the tolerance of 2.
    EXPECT_EQ(p.a(fill.x1 + 1, cy), p.b(fill.x1 + 1, cy));
    EXPECT_EQ(p.r(fill.x1 + 1, cy), 0);
}

TEST_F(Render, OpacityBecomesTheMarksAlpha) {
    // 0.28 x 255 = 71.4 gives 71, opacities above 1 give 255, and 0 or below gives no ink.
    const std::vector<std::pair<float, int>> cases = {{0.28f, 71}, {1, 255}, {2, 255}, {0.5f, 127}, {0, 0}, {-0.5f, 0}};
    for (const auto& [opacity, alpha] : cases)
        EXPECT_EQ(qw::test::maxAlpha(draw({.layout = 0, .fontSize = 60, .opacity = opacity})), alpha) << opacity;
}

TEST_F(Render, OnlyASizeSwingMotionScalesTheMarks) {
    const Box full = qw::test::inkBox(draw({.layout = 0, .fontSize = 60}), 127);
    auto& animSet = engine.impl->animSet;
    const std::string swing = ParamNames.at(WatermarkParam::FontSizeScaleSwings);

    // A static value on the swing track does not change the mark's size.
    animSet.setStaticValue(swing, 3);
    engine.render();
    const Box unscaled = qw::test::inkBox(pixels(), 127);
    EXPECT_EQ(unscaled.x1 - unscaled.x0, full.x1 - full.x0);

    int evaluations = 0;
    double value = 0;
    // The comma operator counts each evaluation and then returns the current value, so the test
    // can check that each render evaluates the track once. Values of 0 and -1 draw nothing, and
    // 0.5 halves both sides of the box.
    animSet.addFuncTrack(swing, "fixed", [&](int32_t) { return ++evaluations, value; }, nullptr);
    engine.render();
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(qw::test::maxAlpha(pixels()), 0);
    value = -1;
    engine.render();
    EXPECT_EQ(qw::test::maxAlpha(pixels()), 0);
    value = 0.5;
    engine.render();
    EXPECT_EQ(evaluations, 3);
    const Box half = qw::test::inkBox(pixels(), 127);
    EXPECT_NEAR(half.x1 - half.x0, (full.x1 - full.x0) / 2.0, 2);
    EXPECT_NEAR(half.y1 - half.y0, (full.y1 - full.y0) / 2.0, 2);
}

TEST_F(Render, TextEndsAtItsFirstZeroByte) {
    draw({.layout = 0, .text = "█"});
    const std::vector<uint8_t> expected = engine.pixels;
    // "█" is three UTF-8 bytes, so the 7 bytes are one block, a zero byte and a second block. Only
    // the first block may be drawn.
    draw({.layout = 0, .text = std::string("█\0█", 7)});
    EXPECT_EQ(engine.pixels, expected);
}

TEST_F(Render, EveryPixelStaysPremultiplied) {
    for (const int layout : {0, 1, 2}) {
        configure({.layout = layout, .width = 500, .height = 300, .opacity = 0.8f, .posX = 0.3f, .posY = 0.6f,
                   .rotation = 30.0f / 360, .blobOffsetFactor = 0.3f, .strokeWidth = 3,
                   .text = "@Qorvi水印🏓🥰"});
        // Set after configure so PingFang SC replaces DejaVu Sans, covering CJK text and emoji
        // with rotation, outline and offset in every layout.
        engine.setFont("PingFang SC");
        engine.color = {30, 200, 90, 180};
        engine.strokeColor = {250, 250, 10, 255};
        engine.render();
        EXPECT_GT(qw::test::maxAlpha(pixels()), 0) << layout;
        EXPECT_TRUE(qw::test::premultiplied(pixels())) << layout;
    }
}

TEST_F(Render, StepNotAboveZeroEndsAfterOnePass) {
    // blobSpacing of -1000 makes the step negative, so the row draws one mark and the grid at most
    // one column of ink.
    const Pixels row = draw({.layout = 1, .width = 600, .height = 200, .blobSpacing = -1000});
    EXPECT_EQ(qw::test::columnRuns(row, 0, row.height).size(), 1u);
    const Pixels grid = draw({.layout = 2, .width = 600, .height = 200, .blobSpacing = -1000});
    EXPECT_LE(qw::test::columnRuns(grid, 0, grid.height).size(), 1u);
    // step() measures the previous scene, which has the same text and font size, so the step here
    // comes out at 0.5 pixels. The marks overlap into at most one run of columns.
    const Pixels tiny = draw({.layout = 2, .width = 600, .height = 200, .blobSpacing = 0.5f - step(0)});
    EXPECT_LE(qw::test::columnRuns(tiny, 0, tiny.height).size(), 1u);
}

}  // namespace
