// Whole renders through real tiles: the composited pixels in each destination format, the
// picture's orientation, the clear colour, the frame index, the values that reach the bridge and
// the diagnostic lines.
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
const MTLFloat4 kSource{0.2f, 0.4f, 0.6f, 1.0f};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { render_test::useServiceBundle(); }

    bool render(const std::shared_ptr<FxImageTile>& destination, const std::shared_ptr<FxImageTile>& source,
                const FxPluginState& state, CMTime time = CMTimeMake(0, 30), NSErrorPtr* error = nullptr) {
        return plugIn_.renderDestinationImage(destination, {source}, state, time, error);
    }

    static const LibQorvilineWatermark& engineAt(double scale) {
        return TestCellBridgeProbe::engine(*MetalDeviceCache::shared().bridgeForScale(scale, scale));
    }

    QorviWatermarkPlugIn plugIn_{nullptr};
};

// A red mark at half opacity near the top left.
FxMyParaameter redMarkTopLeft() {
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
    size_t left = SIZE_MAX, top = SIZE_MAX, right = 0, bottom = 0;  // right and bottom exclusive
    void add(size_t x, size_t y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
    bool operator==(const Box&) const = default;
};

// The composite of a premultiplied BGRA mark pixel over a source colour, in exact arithmetic.
std::array<double, 4> composite(const uint8_t* mark, MTLFloat4 source) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(IOSurfacePixelFormatName(c.format));
        const auto source = makeTile(c.format, kWidth, kHeight, kSource);
        const auto destination = makeTile(c.format, kWidth, kHeight, {0, 0, 0, 0});
        NSErrorPtr error;
        ASSERT_TRUE(render(destination, source, stateOf(redMarkTopLeft()), CMTimeMake(0, 30), &error))
            << error->localizedDescription();

        const LibQorvilineWatermark& engine = engineAt(1.0);
        ASSERT_EQ(engine.width, kWidth);
        ASSERT_EQ(engine.height, kHeight);
        const MTLFloat4 sourcePixel = pixelOf(*source, 0, 0);
        Box inked, changed;
        size_t solid = 0;
        for (size_t y = 0; y < size_t(kHeight); ++y)
            for (size_t x = 0; x < size_t(kWidth); ++x) {
                const uint8_t* mark = engine.pixels.data() + (y * kWidth + x) * 4;
                const MTLFloat4 out = pixelOf(*destination, x, y);
                if (mark[3] == 0) {
                    // Where the mark is transparent the source stays exactly as it was.
                    ASSERT_EQ(0, std::memcmp(&out, &sourcePixel, sizeof out)) << x << "," << y;
                    continue;
                }
                inked.add(x, y);
                if (!(out == sourcePixel)) changed.add(x, y);
                // Fully covered: red at half opacity, premultiplied.
                if (mark[2] == mark[3] && mark[0] == 0 && mark[1] == 0 && std::abs(mark[3] - 127.5) <= 1) ++solid;
                const std::array<double, 4> want = composite(mark, sourcePixel);
                const float got[4] = {out.r, out.g, out.b, out.a};
                for (int k = 0; k < 4; ++k) {
                    if (c.tolerance == 0) {
                        ASSERT_EQ(std::lround(got[k] * 255), std::lround(want[k] * 255)) << x << "," << y << " " << k;
                    } else {
                        ASSERT_NEAR(got[k], want[k], c.tolerance * std::max(1.0, want[k])) << x << "," << y;
                    }
                }
            }
        EXPECT_GT(solid, 50u);
        // Not flipped: the mark is centred in the top left quarter, exactly where the engine drew it.
        EXPECT_EQ(changed, inked);
        EXPECT_LT(inked.top + inked.bottom, size_t(kHeight));
        EXPECT_LT(inked.left + inked.right, size_t(kWidth));
        EXPECT_LT(inked.bottom, size_t(kHeight * 3 / 4));
    }
}

TEST_F(RenderTest, TheClearColourRemainsWhereTheQuadDoesNotReach) {
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 64, 32, kSource);
    auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 64, 32);
    const auto destination = std::make_shared<FxImageTile>(surface, kMTLDefaultDeviceRegistryID, FxRect{0, 0, 64, 32},
                                                           FxRect{0, 0, 40, 20}, 1.0, 1.0);
    ASSERT_TRUE(render(destination, source, stateOf(stillRecord())));
    const MTLFloat4 clear{1.0f, 128 / 255.0f, 0.0f, 1.0f};
    for (size_t y = 0; y < 32; ++y)
        for (size_t x = 0; x < 64; ++x) {
            const bool outside = x >= 40 || y >= 20;
            if (outside) {
                ASSERT_EQ(pixelOf(*destination, x, y), clear) << x << "," << y;
            }
        }
}

TEST_F(RenderTest, TheFrameIndexIsTheTimeTimesThirtyTruncated) {
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource);
    const auto destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {});
    struct Case {
        CMTime time;
        int32_t frame;
    };
    const Case cases[] = {{CMTimeMake(5, 2), 75},     {CMTimeMake(99, 100), 29},   {CMTimeMake(-5, 100), -1},
                          {CMTimeMake(0, 600), 0},    {CMTimeMake(1, 30), 1},      {CMTimeMake(-71582788, 1), -2147483640}};
    for (const Case& c : cases) {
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
    const auto source = makeTile(kCVPixelFormatType_64RGBAHalf, 48, 24, kSource, 0.5);
    const auto destination = makeTile(kCVPixelFormatType_64RGBAHalf, 48, 24, {}, 0.5);
    ASSERT_TRUE(render(destination, source, stateOf(record)));

    const auto keys = MetalDeviceCache::shared().bridgeKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "0.5-0.5"), keys.end());
    const auto bridge = MetalDeviceCache::shared().bridgeForScale(0.5, 0.5);
    EXPECT_EQ(bridge->getText(), "abc");
    EXPECT_EQ(bridge->getFontSize(), 33);
    EXPECT_EQ(bridge->getOpacity(), static_cast<double>(0.75f));
    EXPECT_EQ(bridge->getLayout(), 1);
    EXPECT_EQ(bridge->getLetterSpacing(), static_cast<double>(2.5f));
    EXPECT_EQ(bridge->getSpeed(), static_cast<double>(0.3f));
    // The scale swing's value is 1.0 whatever the record holds.
    const auto animSet = nlohmann::json::parse(TestCellBridgeProbe::engine(*bridge).toJsonString()).at("animSet");
    EXPECT_EQ(animSet.at("fontSizeScaleSwings").at("keyframes").at(0).at("value"), 1.0);
    EXPECT_EQ(TestCellBridgeProbe::engine(*bridge).width, 48);
}

TEST_F(RenderTest, AStateThatDoesNotDecodeRendersTheDefaults) {
    StandardOutputSink output;
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource);
    const auto destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {});
    const std::string garbage = "not a state";
    ASSERT_TRUE(render(destination, source, FxPluginState(std::vector<uint8_t>(garbage.begin(), garbage.end()))));
    const std::vector<std::string> lines = output.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1.0 1.0 宽高2");
    EXPECT_EQ(lines[1].rfind("解码失败: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "我的水印 内容");
    const auto bridge = MetalDeviceCache::shared().bridgeForScale(1.0, 1.0);
    EXPECT_EQ(bridge->getText(), "我的水印");
    EXPECT_EQ(bridge->getOpacity(), static_cast<double>(0.25f));

    // No state at all: the defaults too, without the decoding line.
    StandardOutputSink quiet;
    ASSERT_TRUE(render(destination, source, std::nullopt));
    EXPECT_EQ(quiet.lines(), (std::vector<std::string>{"1.0 1.0 宽高2", "我的水印 内容"}));
}

TEST_F(RenderTest, ABgraDestinationAddsAnItemAtFormat80) {
    const auto source = makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource);
    const auto destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {});
    ASSERT_TRUE(render(destination, source, stateOf(stillRecord())));
    const auto items = MetalDeviceCache::shared().deviceCaches();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->pixelFormat(), MTLPixelFormatRGBA16Float);
    EXPECT_EQ(items[1]->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    // A render at a known GPU, format and scale makes no item and no bridge.
    const auto keys = MetalDeviceCache::shared().bridgeKeys();
    ASSERT_TRUE(render(destination, source, stateOf(stillRecord())));
    EXPECT_EQ(MetalDeviceCache::shared().deviceCaches(), items);
    EXPECT_EQ(MetalDeviceCache::shared().bridgeKeys(), keys);
}

TEST(RenderPixelFormat, OfTheTilesSurface) {
    struct Case {
        OSType surfaceFormat;
        MTLPixelFormat metalFormat;
        const char* logged;
    };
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
    EXPECT_TRUE(plugIn.destinationImageRect(&rect, {source}, nullptr, std::nullopt, kCMTimeZero, nullptr));
    EXPECT_EQ(rect, (FxRect{-4, -2, 100, 50}));
    EXPECT_TRUE(plugIn.sourceTileRect(&rect, 0, {source}, FxRect{1, 2, 3, 4}, nullptr, std::nullopt, kCMTimeZero,
                                      nullptr));
    EXPECT_EQ(rect, (FxRect{1, 2, 3, 4}));
    NSErrorPtr error;
    EXPECT_FALSE(plugIn.destinationImageRect(&rect, {}, nullptr, std::nullopt, kCMTimeZero, &error));
    EXPECT_TRUE(error && error->hasDescription());
}

}  // namespace
