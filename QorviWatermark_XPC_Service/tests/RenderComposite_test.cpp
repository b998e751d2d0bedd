// Whole renders through real tiles: the composited pixels in each destination format, the
// picture's orientation, the clear colour, the frame index, the values that reach the bridge, the
// watermark at a render scale and the diagnostic lines. Each test renders through a device cache
// of its own, so that no item or bridge of another test shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

#include "Foundation/NSLog.h"
#include "Foundation/StandardOutput.h"
#include "MetalDeviceCache.h"
#include "QorviWatermarkPlugIn.h"
#include "RenderTestSupport.h"

namespace {

using render_test::makeTile;
using render_test::pixelOf;
using render_test::stateOf;
using render_test::stillRecord;

constexpr int32_t kWidth = 192;
constexpr int32_t kHeight = 108;
// The source tiles are filled with this opaque colour, given as red, green, blue and alpha floats.
const MTLFloat4 kSource{0.2f, 0.4f, 0.6f, 1.0f};

class RenderTest : public ::testing::Test {
protected:
    // The service bundle is registered before each test, so the plug-in can find its resources
    // during rendering.
    void SetUp() override { render_test::useServiceBundle(); }

    // The destination is rendered from a one-element source list. With no time given, the render
    // is at time zero.
    bool render(const std::shared_ptr<FxImageTile>& destination, const std::shared_ptr<FxImageTile>& source,
                const FxPluginState& state, CMTime time = CMTimeMake(0, 30), NSErrorPtr* error = nullptr) {
        return plugIn_.renderDestinationImage(destination, {source}, state, time, error);
    }

    // This reads the engine of the bridge the cache keeps for that scale, with the same scale on
    // both axes.
    const LibQorvilineWatermark& engineAt(double scale) {
        return TestCellBridgeProbe::engine(*cache_.bridgeForScale(scale, scale));
    }

    MetalDeviceCache cache_;
    // cache_ is declared first, so it is constructed before plugIn_, which is given it at
    // construction.
    QorviWatermarkPlugIn plugIn_{nullptr, cache_};
};

// A red mark at half opacity near the top left.
FxMyParaameter redMarkTopLeft() {
    // The posX and posY of 0.2 place the mark in the upper left quarter. The orientation check in
    // the format test relies on that.
    FxMyParaameter record = stillRecord();
    record.text = "██";
    record.fontSize = 30;
    record.skinColor = FxMyColor{1, 0, 0, 1};
    record.opacity = 0.5;
    record.posX = 0.2;
    record.posY = 0.2;
    return record;
}

struct Box {
    // An untouched box has left and top greater than right and bottom. The half-scale test uses
    // this to detect that nothing was drawn.
    size_t left = SIZE_MAX, top = SIZE_MAX, right = 0, bottom = 0;  // right and bottom exclusive
    void add(size_t x, size_t y) {
        // right and bottom are kept one past the pixel because they are exclusive.
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
    bool operator==(const Box&) const = default;
};

// The composite of a premultiplied BGRA mark pixel over a source colour, in exact arithmetic.
std::array<double, 4> composite(const uint8_t* mark, MTLFloat4 source) {
    // The mark is BGRA, so index 2 is red, 1 green, 0 blue and 3 alpha. Because the mark is
    // premultiplied, its colour is added directly and the source is scaled by 1 − alpha. For red
    // at A=128, keep is about 0.498, so red is 0.502 + 0.2 × 0.498 ≈ 0.602.
    const double keep = 1.0 - mark[3] / 255.0;
    return {mark[2] / 255.0 + source.r * keep, mark[1] / 255.0 + source.g * keep, mark[0] / 255.0 + source.b * keep,
            mark[3] / 255.0 + source.a * keep};
}

TEST_F(RenderTest, CompositesTheMarkOverTheSourceInEveryFormat) {
    struct Case {
        OSType format;
        double tolerance;  // 8-bit results are exact; float formats within one step of the format
    };
    const Case cases[] = {{kCVPixelFormatType_32BGRA, 0.0},
                          {kCVPixelFormatType_64RGBAHalf, 1.0 / 1024},
                          {kCVPixelFormatType_128RGBAFloat, 1e-6}};
    // Each format renders into new tiles. The cache and its engine are shared across the loop, and
    // engineAt(1.0) reads the drawing just made.
    for (const Case& c : cases) {
        SCOPED_TRACE(IOSurfacePixelFormatName(c.format));
        const auto source = makeTile(c.format, kWidth, kHeight, kSource);
        const auto destination = makeTile(c.format, kWidth, kHeight, {0, 0, 0, 0});
        NSErrorPtr error;
        ASSERT_TRUE(render(destination, source, stateOf(redMarkTopLeft()), CMTimeMake(0, 30), &error))
            << error->localizedDescription();

        // The engine's buffer must match the frame size exactly, so mark and output pixels can be
        // paired by position.
        const LibQorvilineWatermark& engine = engineAt(1.0);
        ASSERT_EQ(engine.width, kWidth);
        ASSERT_EQ(engine.height, kHeight);
        const MTLFloat4 sourcePixel = pixelOf(*source, 0, 0);
        Box inked, changed;
        size_t solid = 0;
        for (size_t y = 0; y < size_t(kHeight); ++y)
            for (size_t x = 0; x < size_t(kWidth); ++x) {
                // The buffer is row-major with 4 bytes per pixel, so pixel (x, y) starts at byte
                // (y × width + x) × 4.
                const uint8_t* mark = engine.pixels.data() + (y * kWidth + x) * 4;
                const MTLFloat4 out = pixelOf(*destination, x, y);
                // memcmp demands a bit-identical source pixel, not merely a close one.
                if (mark[3] == 0) {
                    // Where the mark is transparent the source stays exactly as it was.
                    ASSERT_EQ(0, std::memcmp(&out, &sourcePixel, sizeof out)) << x << "," << y;
                    continue;
                }
                inked.add(x, y);
                // Changed pixels are collected apart from inked ones, so the two boxes can be
                // compared after the loop.
                if (!(out == sourcePixel)) changed.add(x, y);
                // Fully covered: red at half opacity, premultiplied.
                if (mark[2] == mark[3] && mark[0] == 0 && mark[1] == 0 && std::abs(mark[3] - 127.5) <= 1) ++solid;
                // A solid pixel is fully inside a glyph: blue and green are 0, red equals alpha,
                // and alpha is 127 or 128. More than 50 such pixels shows a real glyph was drawn,
                // not just anti-aliased edges.
                const std::array<double, 4> want = composite(mark, sourcePixel);
                const float got[4] = {out.r, out.g, out.b, out.a};
                for (int k = 0; k < 4; ++k) {
                    if (c.tolerance == 0) {
                        // In 8-bit formats, both values are rounded to the nearest of 255 steps
                        // and must then match exactly.
                        ASSERT_EQ(std::lround(got[k] * 255), std::lround(want[k] * 255)) << x << "," << y << " " << k;
                    } else {
                        // The tolerance is multiplied by the larger of 1 and the expected value,
                        // so above 1 it becomes relative.
                        ASSERT_NEAR(got[k], want[k], c.tolerance * std::max(1.0, want[k])) << x << "," << y;
                    }
                }
            }
        EXPECT_GT(solid, 50u);
        // Not flipped: the mark is centred in the top left quarter, exactly where the engine drew it.
        EXPECT_EQ(changed, inked);
        // top + bottom < height puts the box's vertical centre above the middle of the frame. A
        // flipped picture would put the mark in the lower half.
        EXPECT_LT(inked.top + inked.bottom, size_t(kHeight));
        EXPECT_LT(inked.left + inked.right, size_t(kWidth));
        // 108 × 3 / 4 is 81, so no inked row may reach the bottom quarter.
        EXPECT_LT(inked.bottom, size_t(kHeight * 3 / 4));
    }
}

TEST_F(RenderTest, TheClearColourRemainsWhereTheQuadDoesNotReach) {
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 64, 32, kSource);
    auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 64, 32);
    // The image is 64×32, but the tile covers only the upper left 40×20.
    const auto destination = std::make_shared<FxImageTile>(surface, kMTLDefaultDeviceRegistryID, FxRect{0, 0, 64, 32},
                                                           FxRect{0, 0, 40, 20}, 1.0, 1.0);
    ASSERT_TRUE(render(destination, source, stateOf(stillRecord())));
    const MTLFloat4 clear{1.0f, 128 / 255.0f, 0.0f, 1.0f};
    for (size_t y = 0; y < 32; ++y)
        for (size_t x = 0; x < 64; ++x) {
            // Only pixels outside the tile are checked. Inside it, the output depends on the
            // record.
            const bool outside = x >= 40 || y >= 20;
            if (outside) {
                ASSERT_EQ(pixelOf(*destination, x, y), clear) << x << "," << y;
            }
        }
}

// The expected frame is seconds × 30 truncated toward zero. For example, 2.5 s gives 75, 0.99 s
// gives 29.7 and so 29, and −0.05 s gives −1.5 and so −1, not −2.
TEST_F(RenderTest, TheFrameIndexIsTheTimeTimesThirtyTruncated) {
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource);
    const auto destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {});
    struct Case {
        CMTime time;
        int32_t frame;
    };
    // −71582788 s × 30 = −2147483640, which lies just above the int32 minimum of −2147483648.
    const Case cases[] = {{CMTimeMake(5, 2), 75},     {CMTimeMake(99, 100), 29},   {CMTimeMake(-5, 100), -1},
                          {CMTimeMake(0, 600), 0},    {CMTimeMake(1, 30), 1},      {CMTimeMake(-71582788, 1), -2147483640}};
    for (const Case& c : cases) {
        // The same tiles are reused for every case; only the engine's frame is checked.
        ASSERT_TRUE(render(destination, source, stateOf(stillRecord()), c.time));
        EXPECT_EQ(engineAt(1.0).frame, c.frame) << CMTimeGetSeconds(c.time);
    }
}

TEST_F(RenderTest, TheBridgeOfTheScaleGetsTheRecordsValues) {
    FxMyParaameter record = stillRecord();
    record.text = "abc";
    record.fontSize = 33;
    record.opacity = 0.75;
    record.layout = 1;
    record.letterSpacing = 2.5;
    record.speed = 0.3;
    record.fontSizeScaleSwings = 0;
    // Both tiles are at scale 0.5, so 0.5-0.5 must be the only bridge key.
    const auto source = makeTile(kCVPixelFormatType_64RGBAHalf, 48, 24, kSource, 0.5);
    const auto destination = makeTile(kCVPixelFormatType_64RGBAHalf, 48, 24, {}, 0.5);
    ASSERT_TRUE(render(destination, source, stateOf(record)));

    EXPECT_EQ(cache_.bridgeKeys(), std::vector<std::string>{"0.5-0.5"});
    const auto bridge = cache_.bridgeForScale(0.5, 0.5);
    EXPECT_EQ(bridge->getText(), "abc");
    // The expected values are the record's values narrowed to float and widened back, so they pass
    // through float on the way to the bridge.
    EXPECT_EQ(bridge->getOpacity(), static_cast<double>(0.75f));
    EXPECT_EQ(bridge->getLayout(), 1);
    EXPECT_EQ(bridge->getSpeed(), static_cast<double>(0.3f));
    // The scale swing's value is 1.0 whatever the record holds.
    const auto animSet = nlohmann::json::parse(TestCellBridgeProbe::engine(*bridge).toJsonString()).at("animSet");
    // The record sets 0 here, but the first keyframe must still hold 1.0.
    EXPECT_EQ(animSet.at("fontSizeScaleSwings").at("keyframes").at(0).at("value"), 1.0);
    // The engine takes the tile's pixel width, 48, without applying the render scale to it.
    EXPECT_EQ(TestCellBridgeProbe::engine(*bridge).width, 48);
}

// A tile at its own horizontal and vertical render scale.
std::shared_ptr<FxImageTile> tileAtScale(OSType format, int32_t width, int32_t height, MTLFloat4 fill, double scaleX,
                                         double scaleY) {
    // The filled surface and its bounds are reused, and only the two scales are replaced.
    const auto filled = makeTile(format, width, height, fill);
    return std::make_shared<FxImageTile>(filled->ioSurface(), kMTLDefaultDeviceRegistryID, filled->imagePixelBounds(),
                                         filled->tilePixelBounds(), scaleX, scaleY);
}

TEST_F(RenderTest, LengthsInPixelsFollowTheVerticalRenderScale) {
    struct Case {
        double scaleX, scaleY;
        uint32_t fontSize;
        float engineFontSize;  // rounded, at least 1; 0 stays 0
    };
    // The font size is the size × scaleY, rounded, with 1 as the least value; scaleX is ignored.
    // For example, 33 × 0.5 = 16.5 gives 17, 33 × 0.25 = 8.25 gives 8, and 33 × 0.01 = 0.33 gives
    // 1, while a size of 0 stays 0.
    const Case cases[] = {
        {1.0, 1.0, 33, 33},  {0.5, 0.5, 33, 17}, {0.25, 0.5, 33, 17}, {0.5, 0.25, 33, 8},   {2.0, 2.0, 33, 66},
        {0.25, 0.25, 2, 1},  {0.01, 0.01, 33, 1}, {0.5, 0.5, 0, 0},   {4.0, 4.0, 1000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MetalDeviceCache::scaleKey(c.scaleX, c.scaleY) + " size " + std::to_string(c.fontSize));
        FxMyParaameter record = stillRecord();
        record.fontSize = c.fontSize;
        record.letterSpacing = 2.5;
        record.blobSpacing = 17.5;
        record.strokeWidth = 1.5;
        record.layout = 1;
        const auto source = tileAtScale(kCVPixelFormatType_32BGRA, 48, 24, kSource, c.scaleX, c.scaleY);
        const auto destination = tileAtScale(kCVPixelFormatType_32BGRA, 48, 24, {}, c.scaleX, c.scaleY);
        ASSERT_TRUE(render(destination, source, stateOf(record)));

        const auto bridge = cache_.bridgeForScale(c.scaleX, c.scaleY);
        const LibQorvilineWatermark& engine = TestCellBridgeProbe::engine(*bridge);
        EXPECT_EQ(engine.fontSize, c.engineFontSize);
        // The other lengths are only multiplied by scaleY and narrowed to float, with no rounding
        // and no lower limit.
        EXPECT_EQ(engine.letterSpacing, static_cast<float>(2.5 * c.scaleY));
        EXPECT_EQ(engine.blobSpacing, static_cast<float>(17.5 * c.scaleY));
        EXPECT_EQ(engine.strokeWidth, static_cast<float>(1.5 * c.scaleY));
        // The bridge keeps the full-size lengths for the preset's read-back.
        EXPECT_EQ(bridge->fullSizeLengths(),
                  (TestCellBridge::FullSizeLengths{static_cast<int32_t>(c.fontSize), 2.5, 17.5, 1.5}));
    }
}

// The box of the pixels that the watermark changed.
Box inkBox(const FxImageTile& destination, const FxImageTile& source) {
    // Destination and source are compared pixel by pixel over the destination surface, so both
    // must be the same size.
    Box box;
    const IOSurface& surface = *destination.ioSurface();
    for (size_t y = 0; y < surface.height(); ++y)
        for (size_t x = 0; x < surface.width(); ++x)
            if (!(pixelOf(destination, x, y) == pixelOf(source, x, y))) box.add(x, y);
    return box;
}

TEST_F(RenderTest, AtHalfScaleTheWatermarkIsTheFullSizeOneHalved) {
    struct Case {
        const char* what;
        uint32_t fontSize;
        double letterSpacing, strokeWidth, rotation;
        uint32_t layout;
    };
    const Case cases[] = {
        {"a mark", 40, 5, 0, 0, 0},
        {"an odd size, wide letter spacing and an outline", 33, 12, 3, 0, 0},
        {"a rotated mark with an outline", 48, 2, 2, 0.05, 0},
        {"a row of marks", 36, 4, 0, 0, 1},
    };
    // The half-scale frames are 240×135.
    constexpr int32_t kFullWidth = 480, kFullHeight = 270;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxMyParaameter record = stillRecord();
        record.text = "Qorvi";
        record.fontSize = c.fontSize;
        record.letterSpacing = c.letterSpacing;
        record.strokeWidth = c.strokeWidth;
        record.strokeColor = FxMyColor{0, 0, 1, 1};
        record.rotation = c.rotation;
        record.layout = c.layout;
        record.blobSpacing = 30;
        record.skinColor = FxMyColor{1, 0, 0, 1};
        record.opacity = 1;
        record.posX = 0.3;
        record.posY = 0.4;
        Box boxes[2];
        const double scales[2] = {1.0, 0.5};
        for (int i = 0; i < 2; ++i) {
            // The full-size frame is multiplied by the scale, so the tiles are 480×270 at scale 1
            // and 240×135 at scale 0.5.
            const auto width = static_cast<int32_t>(kFullWidth * scales[i]);
            const auto height = static_cast<int32_t>(kFullHeight * scales[i]);
            const auto source = makeTile(kCVPixelFormatType_32BGRA, width, height, kSource, scales[i]);
            const auto destination = makeTile(kCVPixelFormatType_32BGRA, width, height, {}, scales[i]);
            ASSERT_TRUE(render(destination, source, stateOf(record), CMTimeMake(4, 30)));
            boxes[i] = inkBox(*destination, *source);
            // A box that was never grown keeps left at SIZE_MAX, so this ASSERT fails when the
            // render left every pixel unchanged.
            ASSERT_LT(boxes[i].left, boxes[i].right) << "nothing drawn at scale " << scales[i];
        }
        const Box& full = boxes[0];
        const Box& half = boxes[1];
        // Not the whole frame: the edges below say something about the mark.
        EXPECT_LT(full.bottom - full.top, size_t(kFullHeight) / 2);
        // An edge at half scale passes when it lies within 2 pixels of the full-size edge halved.
        // For example, a full-size left edge of 101 gives 50.5, so a half-scale left edge from 49
        // to 52 passes.
        const auto near = [](size_t halfEdge, size_t fullEdge) {
            return std::abs(static_cast<double>(halfEdge) - fullEdge / 2.0) <= 2.0;
        };
        EXPECT_TRUE(near(half.left, full.left)) << half.left << " against " << full.left;
        EXPECT_TRUE(near(half.right, full.right)) << half.right << " against " << full.right;
        EXPECT_TRUE(near(half.top, full.top)) << half.top << " against " << full.top;
        EXPECT_TRUE(near(half.bottom, full.bottom)) << half.bottom << " against " << full.bottom;
    }
}

TEST_F(RenderTest, AStateThatDoesNotDecodeRendersTheDefaults) {
    StandardOutputSink output;
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource);
    const auto destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {});
    const std::string garbage = "not a state";
    // Bytes that do not decode still render successfully. Exactly three lines are printed, the
    // middle one starting with the decoding-failure prefix.
    ASSERT_TRUE(render(destination, source, FxPluginState(std::vector<uint8_t>(garbage.begin(), garbage.end()))));
    const std::vector<std::string> lines = output.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1.0 1.0 宽高2");
    EXPECT_EQ(lines[1].rfind("解码失败: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "我的水印 内容");
    const auto bridge = cache_.bridgeForScale(1.0, 1.0);
    EXPECT_EQ(bridge->getText(), "我的水印");
    // The bridge gets the default text and the default opacity of 0.25, narrowed to float.
    EXPECT_EQ(bridge->getOpacity(), static_cast<double>(0.25f));

    // No state at all: the defaults too, without the decoding line.
    StandardOutputSink quiet;
    // With no state at all, the decoding line is absent, but the other two lines are still
    // printed.
    ASSERT_TRUE(render(destination, source, std::nullopt));
    EXPECT_EQ(quiet.lines(), (std::vector<std::string>{"1.0 1.0 宽高2", "我的水印 内容"}));
}

TEST_F(RenderTest, ABgraDestinationAddsAnItemAtFormat80) {
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource);
    const auto destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {});
    // A new cache holds one item per GPU, each at format 115.
    const auto before = cache_.deviceCaches();
    // A new cache holds as many items as there are GPUs.
    ASSERT_EQ(before.size(), MTLCopyAllDevices().size());
    for (const auto& item : before) ASSERT_EQ(item->pixelFormat(), MTLPixelFormatRGBA16Float);

    ASSERT_TRUE(render(destination, source, stateOf(stillRecord())));
    const auto items = cache_.deviceCaches();
    ASSERT_EQ(items.size(), before.size() + 1);
    // std::equal compares the shared pointers, so the existing items must be the same objects in
    // the same order. The new item is appended at the end.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), items.begin()));
    EXPECT_EQ(items.back()->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(items.back()->gpuDevice()->registryID(), kMTLDefaultDeviceRegistryID);
    EXPECT_EQ(cache_.bridgeKeys(), std::vector<std::string>{"1.0-1.0"});
    // A render at a known GPU, format and scale makes no item and no bridge.
    const auto bridge = cache_.bridgeForScale(1.0, 1.0);
    ASSERT_TRUE(render(destination, source, stateOf(stillRecord())));
    EXPECT_EQ(cache_.deviceCaches(), items);
    EXPECT_EQ(cache_.bridgeKeys(), std::vector<std::string>{"1.0-1.0"});
    EXPECT_EQ(cache_.bridgeForScale(1.0, 1.0), bridge);
}

TEST(RenderPixelFormat, OfTheTilesSurface) {
    struct Case {
        OSType surfaceFormat;
        MTLPixelFormat metalFormat;
        const char* logged;
    };
    // Each case gets its own log sink, so it sees only its own line. Only the first two formats
    // map without a log line; the other two fall back to RGBA16Float and log one line giving the
    // code in hex.
    const Case cases[] = {
        {kCVPixelFormatType_128RGBAFloat, MTLPixelFormatRGBA32Float, nullptr},
        {kCVPixelFormatType_32BGRA, MTLPixelFormatBGRA8Unorm, nullptr},
        {kCVPixelFormatType_64RGBAHalf, MTLPixelFormatRGBA16Float,
         "Got an unexpected pixel format in the IOSurface: 0x52476841"},
        {IOSurfaceFourCharCode("2vuy"), MTLPixelFormatRGBA16Float,
         "Got an unexpected pixel format in the IOSurface: 0x32767579"},
    };
    for (const Case& c : cases) {
        SystemLogSink log;
        const FxImageTile tile(IOSurface::create(c.surfaceFormat, 2, 2, 4), 1, {}, {}, 1, 1);
        EXPECT_EQ(QorviWatermarkPlugIn::pixelFormatOfTile(tile), c.metalFormat);
        EXPECT_EQ(log.lines(), c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

TEST(RenderRects, TheOutputIsTheSourceAndEachTileNeedsItself) {
    QorviWatermarkPlugIn plugIn(nullptr);
    const auto source = std::make_shared<FxImageTile>(nullptr, 1, FxRect{-4, -2, 100, 50}, FxRect{0, 0, 10, 10}, 1, 1);
    FxRect rect;
    // The output rectangle is the source's image bounds, not its tile bounds. A tile with no
    // surface is enough, since only its rectangles are used.
    EXPECT_TRUE(plugIn.destinationImageRect(&rect, {source}, nullptr, std::nullopt, kCMTimeZero, nullptr));
    EXPECT_EQ(rect, (FxRect{-4, -2, 100, 50}));
    // The source tile needed is exactly the destination tile passed in.
    EXPECT_TRUE(plugIn.sourceTileRect(&rect, 0, {source}, FxRect{1, 2, 3, 4}, nullptr, std::nullopt, kCMTimeZero,
                                      nullptr));
    EXPECT_EQ(rect, (FxRect{1, 2, 3, 4}));
    NSErrorPtr error;
    // An empty source list fails and sets an error that has a description.
    EXPECT_FALSE(plugIn.destinationImageRect(&rect, {}, nullptr, std::nullopt, kCMTimeZero, &error));
    EXPECT_TRUE(error && error->hasDescription());
}

}  // namespace
