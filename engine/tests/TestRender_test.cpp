// test(): the shaped-text renderer beside render().
#include <gtest/gtest.h>

#include <cmath>

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "PixelProbe.h"
#include "render/TextImage.h"

namespace {

using qw::test::Pixels;

class TestRender : public ::testing::Test {
protected:
    LibQorvilineWatermark engine;

    // Sets layout, font, fill and the constant tracks, 700 x 200 by default. Members it does not
    // touch (fontSize, blobSpacing, the outline) carry over between calls on the same engine.
    void configure(int layout, const std::string& text, int width = 700, int height = 200) {
        engine.setLayoutType(layout);
        engine.setFont("DejaVu Sans");
        engine.text = text;
        engine.color = {255, 0, 0, 255};
        engine.setValue("width", width);
        engine.setValue("height", height);
        engine.setValue("opacity", 1);
        engine.setValue("posX", 0.2);
        engine.setValue("posY", 0.5);
        engine.setValue("rotation", 0);
    }
    // Copies the RGBA buffer so its pixels can be probed by position.
    Pixels pixels() const { return qw::test::copyOf(engine.pixels, engine.width, engine.height); }
    // The shaped text's bounds as test() sees them.
    qw::draw::Rect blob() {
        // Syncs at the current frame first, so width and fontSize hold the values test() would
        // use. It then shapes at fontSize * fontSizeScale with the same wrap width. Empty bounds
        // fail the test and give an empty rect.
        engine.syncFromAnimSet(engine.frame);
        const auto bounds = engine.impl->shaper->shape(engine.text, engine.fontSize * engine.fontSizeScale,
                                                       qw::render::layoutWidth(engine.width));
        EXPECT_TRUE(bounds);
        return bounds.value_or(qw::draw::Rect{});
    }
};

TEST_F(TestRender, StaticSingleMarkMatchesRender) {
    for (const float rotation : {0.0f, 0.1f}) {
        configure(0, "@Qorvi水印🏓🥰");
        engine.setFont("PingFang SC");
        engine.setValue("rotation", rotation);
        engine.setValue("opacity", 0.28);
        engine.render();
        const std::vector<uint8_t> rendered = engine.pixels;
        // Prefilling with 0x55 makes any pixel that test() leaves unwritten differ from render()'s
        // output.
        std::fill(engine.pixels.begin(), engine.pixels.end(), 0x55);
        engine.test();
        EXPECT_EQ(engine.pixels, rendered) << rotation;
    }
}

TEST_F(TestRender, SharesTheBufferWithRender) {
    configure(2, "██", 640, 360);
    engine.render();
    const uint8_t* data = engine.pixels.data();
    engine.test();
    EXPECT_EQ(engine.pixels.data(), data);
    // 640 * 360 * 4 = 921600 bytes, four bytes per pixel.
    EXPECT_EQ(engine.pixels.size(), 640u * 360 * 4);
}

TEST_F(TestRender, RowIsSpacedByTheBlobDiagonalAndStopsBeforeTheRightEdge) {
    for (const float spacing : {0.0f, 30.0f}) {
        configure(1, "██");
        engine.setValue("blobSpacing", spacing);
        engine.test();
        const Pixels p = pixels();
        const qw::draw::Rect bounds = blob();
        const float bw = bounds.width(), bh = bounds.height();
        // Marks step by 1.2 times the blob diagonal plus the spacing. For example, a 100 x 30 blob
        // at spacing 0 gives a step of 1.2 * 104.40 ≈ 125.28. Marks then start at 0, 125.3, 250.6,
        // 375.8 and 501.1; the sixth, at 626.4, would end at 726.4 > 700, so five are drawn.
        const float rowStep = 1.2f * std::sqrt(bw * bw + bh * bh) + spacing;
        int expected = 0;
        while (expected * rowStep < 700 && expected * rowStep + bw <= 700) ++expected;
        // Each mark shows as one run of inked columns across the full height.
        const auto runs = qw::test::columnRuns(p, 0, p.height);
        ASSERT_EQ(static_cast<int>(runs.size()), expected) << spacing;
        EXPECT_LE(runs[0].start, 2);
        for (size_t k = 1; k < runs.size(); ++k)
            EXPECT_NEAR(runs[k].start - runs[k - 1].start, rowStep, 1.5) << spacing;
        EXPECT_LE(runs.back().end, 700);
    }
}

TEST_F(TestRender, RowRotatesEachMarkAboutTheBlobCentre) {
    configure(1, "██");
    engine.setValue("rotation", 0.5);  // a half turn about the blob's centre keeps the box in place
    engine.test();
    // A half turn about the blob's centre keeps the mark inside its own box, so the run counts
    // must match.
    const auto turned = qw::test::columnRuns(pixels(), 0, engine.height);
    configure(1, "██");
    engine.test();
    const auto upright = qw::test::columnRuns(pixels(), 0, engine.height);
    const qw::draw::Rect bounds = blob();
    ASSERT_EQ(turned.size(), upright.size());
    // The image turns about (bw / 2, bh / 2): its ink at x goes to bw - x.
    EXPECT_NEAR(turned[0].end, bounds.width() - upright[0].start, 2);
}

TEST_F(TestRender, BlobWiderThanTheFrameLeavesATransparentBuffer) {
    // One glyph cannot wrap: at 100 pixels it is wider than the whole frame.
    configure(1, "█", 60, 100);
    engine.setValue("fontSize", 100);
    engine.test();
    EXPECT_GT(blob().width(), 60);
    // No mark is drawn, yet the buffer still covers the frame: 60 * 100 * 4 = 24000 bytes.
    EXPECT_EQ(engine.pixels.size(), 60u * 100 * 4);
    EXPECT_EQ(qw::test::maxAlpha(pixels()), 0);
}

TEST_F(TestRender, EmptyTextDrawsNoRow) {
    configure(1, "");
    engine.test();
    EXPECT_EQ(qw::test::maxAlpha(pixels()), 0);
}

TEST_F(TestRender, SizeSwingIsNeitherEvaluatedNorApplied) {
    configure(0, "██");
    engine.test();
    const std::vector<uint8_t> unscaled = engine.pixels;
    int evaluations = 0;
    engine.impl->animSet.addFuncTrack(ParamNames.at(WatermarkParam::FontSizeScaleSwings), "fixed",
                                      [&](int32_t) { return ++evaluations, 0.0; }, nullptr);
    engine.test();
    EXPECT_EQ(evaluations, 0);
    // The result is unchanged and there were no calls, so test() neither reads nor evaluates the
    // swing track.
    EXPECT_EQ(engine.pixels, unscaled);
}

TEST_F(TestRender, DrawsTheOutlineAsRenderDoes) {
    configure(0, "█");
    engine.strokeColor = {0, 0, 255, 255};
    engine.setStrokeWidth(6);
    engine.render();
    const std::vector<uint8_t> rendered = engine.pixels;
    engine.test();
    EXPECT_EQ(engine.pixels, rendered);
    const Pixels p = pixels();
    bool blue = false;
    for (int y = 0; y < p.height && !blue; ++y)
        for (int x = 0; x < p.width && !blue; ++x) blue = p.b(x, y) > 200;
    EXPECT_TRUE(blue);
}

TEST_F(TestRender, GridMatchesRenderWithoutSwing) {
    configure(2, "██", 500, 300);
    engine.setValue("blobOffsetFactor", 0.4);
    engine.setValue("posX", 0.3);
    engine.render();
    const std::vector<uint8_t> rendered = engine.pixels;
    engine.test();
    // With no swing track set up, the grid that test() draws matches render() byte for byte.
    EXPECT_EQ(engine.pixels, rendered);
}

TEST_F(TestRender, FontSizeBeyondAnySurfaceDrawsNothing) {
    configure(1, "██");
    engine.setValue("fontSize", 100000);
    EXPECT_NO_THROW(engine.test());
    // An unmakeable text surface must still leave a full-size, fully transparent buffer rather
    // than throw or shrink it.
    ASSERT_EQ(engine.pixels.size(), static_cast<size_t>(engine.width) * engine.height * 4);
    EXPECT_EQ(qw::test::maxAlpha(pixels()), 0);
}

TEST_F(TestRender, StepNotAboveZeroEndsAfterOnePass) {
    for (const int layout : {1, 2}) {
        configure(layout, "██");
        // A spacing of -1000 makes the step zero or negative; both layouts must stop after one
        // mark instead of looping in place.
        engine.setValue("blobSpacing", -1000);
        engine.test();
        EXPECT_LE(qw::test::columnRuns(pixels(), 0, engine.height).size(), 1u) << layout;
    }
}

}  // namespace
