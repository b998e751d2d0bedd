// The preset popup: the chosen preset goes into every engine bridge, the values come back from
// the bridge visited last and are written into the host's parameters in a fixed order, with the
// lengths in pixels at full size whatever scale the frames were rendered at. Each principal works
// over a device cache of its own, which starts without a bridge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Foundation/StandardOutput.h"
#include "FxPlug/FxImageTile.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLDevice.h"
#include "MetalDeviceCache.h"
#include "QorviWatermarkPlugIn.h"
#include "RecordingHost.h"
#include "RenderTestSupport.h"
#include "TestCellBridge.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

constexpr int32_t kUpAndDown = 4;   // "上下运动"
constexpr int32_t kFullFrame = 5;   // "动态全屏"

// The 19 writes of the write-back, in their order.
const std::vector<HostCall> kWriteBack = {
    {"setString", 900, false}, {"setInt", 1004, true},   {"setInt", 1001, true},   {"setFloat", 1011, true},
    {"setInt", 1012, true},    {"setFloat", 1008, true}, {"setInt", 1013, true},   {"setFloat", 1009, true},
    {"setFloat", 1002, true},  {"setColor", 1010, true}, {"setFloat", 1003, true}, {"setFloat", 1007, true},
    {"setFloat", 1005, true},  {"setFloat", 1006, true}, {"setFloat", 1016, true}, {"setFloat", 1017, true},
    {"setColor", 1015, true},  {"setInt", 1020, true},   {"setInt", 1019, true}};

class PresetPopup : public ::testing::Test {
protected:
    // The shaders go into the service bundle's library when the shared cache is first made.
    std::shared_ptr<NSBundle> bundle = render_test::useServiceBundle();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    MetalDeviceCache cache;
    std::shared_ptr<QorviWatermarkPlugIn> principal = std::make_shared<QorviWatermarkPlugIn>(host, cache);

    void SetUp() override {
        NSErrorPtr error;
        ASSERT_TRUE(principal->addParametersWithError(&error));
    }

    // Chooses the preset at `index` at frame 3, as the host does: the value, then the change.
    void choose(int32_t index) {
        const CMTime time = CMTimeMake(3, 30);
        host->host.apiForProtocol<FxParameterSettingAPI_v6>()->setIntValue(index, 600, time);
        host->calls.clear();
        NSErrorPtr error;
        EXPECT_TRUE(principal->parameterChanged(600, time, &error));
        EXPECT_EQ(error, nullptr);
    }

    std::vector<HostCall> writes() const { return host->callsOf("set"); }

    // A bridge of the cache whose engine last evaluated these values.
    std::shared_ptr<TestCellBridge> bridgeAt(double scale, int32_t fontSize, double rotationTurns) {
        auto bridge = cache.bridgeForScale(scale, scale);
        cache.withBridge(bridge, [&](TestCellBridge& b) {
            b.setfontSize(fontSize);
            b.setRotation(0, rotationTurns);
            b.setColor(0.7, 0, 0, 1);
            (void)b.width();
        });
        return bridge;
    }

    static double speedOfPreset(const std::string& name) {
        TestCellBridge fresh;
        fresh.fromJsonString_name(name);
        return fresh.getSpeed();
    }
};

TEST_F(PresetPopup, BeforeTheFirstFrameAFreshBridgeGivesThePresetsValues) {
    ASSERT_TRUE(cache.bridgeKeys().empty());
    choose(kUpAndDown);
    EXPECT_THAT(writes(), ElementsAreArray(kWriteBack));
    EXPECT_EQ(host->valueOf<int32_t>(1004), 0);
    EXPECT_EQ(host->valueOf<int32_t>(1012), 0);
    EXPECT_EQ(host->valueOf<int32_t>(1013), 6);  // linearLoop
    EXPECT_EQ(host->valueOf<double>(1011, 3), speedOfPreset("上下运动"));
    // The fresh bridge was the change's own: the cache still has none.
    EXPECT_TRUE(cache.bridgeKeys().empty());
}

TEST_F(PresetPopup, WithOneBridgeWritesTheEnginesValuesInOrder) {
    auto bridge = bridgeAt(1.0, 52, 0.25);
    choose(kUpAndDown);
    EXPECT_THAT(writes(), ElementsAreArray(kWriteBack));
    EXPECT_EQ(host->valueOf<int32_t>(1004, 3), 0);
    EXPECT_EQ(host->valueOf<int32_t>(1012, 3), 0);
    EXPECT_EQ(host->valueOf<int32_t>(1013, 3), 6);
    EXPECT_EQ(host->valueOf<int32_t>(1001, 3), 52);
    // The speed that the load left, never the -1.0 the engine gets afterwards.
    EXPECT_EQ(host->valueOf<double>(1011, 3), speedOfPreset("上下运动"));
    EXPECT_EQ(cache.withBridge(bridge, [](TestCellBridge& b) { return b.getSpeed(); }), -1.0);
    // 90 degrees of the last evaluation come back as a quarter turn.
    EXPECT_DOUBLE_EQ(host->valueOf<double>(1016, 3), 0.25);
    // Colours come back as bytes over 255 in single precision.
    const double red = double(178.0f / 255.0f);
    EXPECT_EQ(host->valueOf<FxHostColor>(1010, 3), (FxHostColor{red, 0, 0, 1}));
    // The font, the panel, the popup itself and the divider are left alone.
    for (const uint32_t id : {901u, 99u, 600u, 300u})
        EXPECT_THAT(host->idsOf("set"), ::testing::Not(::testing::Contains(id)));
}

TEST_F(PresetPopup, TheGridPresetWritesItsTextAndLayout) {
    bridgeAt(1.0, 40, 0);
    choose(kFullFrame);
    EXPECT_EQ(host->valueOf<std::string>(900), "动态全屏水印");
    EXPECT_EQ(host->valueOf<int32_t>(1004, 3), 2);
}

TEST_F(PresetPopup, WithTwoBridgesBothLoadThePresetAndTheLastOneVisitedIsWritten) {
    auto full = bridgeAt(1.0, 77, 0);
    auto half = bridgeAt(0.5, 33, 0);
    ASSERT_THAT(cache.bridgeKeys(), ElementsAre("0.5-0.5", "1.0-1.0"));
    choose(kUpAndDown);
    EXPECT_THAT(writes(), ElementsAreArray(kWriteBack));
    EXPECT_EQ(host->valueOf<int32_t>(1001, 3), 77);  // 1.0-1.0 is visited after 0.5-0.5
    for (const auto& bridge : {full, half}) {
        cache.withBridge(bridge, [](TestCellBridge& b) {
            EXPECT_EQ(b.getSpeed(), -1.0);
            EXPECT_EQ(b.getPosY_index(), 6);
        });
    }
}

TEST_F(PresetPopup, OtherParametersAndValuesThatNameNoPresetChangeNothing) {
    bridgeAt(1.0, 40, 0);
    NSErrorPtr error;
    host->calls.clear();
    EXPECT_TRUE(principal->parameterChanged(1004, kCMTimeZero, &error));
    EXPECT_TRUE(host->calls.empty());
    for (const int32_t index : {-1, 6, 1000}) {
        host->presetIndex = index;
        host->calls.clear();
        EXPECT_TRUE(principal->parameterChanged(600, kCMTimeZero, &error));
        EXPECT_TRUE(writes().empty()) << index;
    }
    EXPECT_EQ(error, nullptr);
}

TEST_F(PresetPopup, WithoutTheRetrievalAPINothingChanges) {
    auto bridge = bridgeAt(1.0, 40, 0);
    cache.withBridge(bridge, [](TestCellBridge& b) { b.setSpeed(0.5); });
    host->withheld.insert("FxParameterRetrievalAPI_v6");
    NSErrorPtr error;
    EXPECT_TRUE(principal->parameterChanged(600, kCMTimeZero, &error));
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(cache.withBridge(bridge, [](TestCellBridge& b) { return b.getSpeed(); }), double(0.5f));
}

TEST_F(PresetPopup, WithoutTheSettingAPITheEnginesStillLoadThePreset) {
    auto bridge = bridgeAt(1.0, 40, 0);
    host->withheld.insert("FxParameterSettingAPI_v6");
    StandardOutputSink output;
    choose(kUpAndDown);
    EXPECT_TRUE(writes().empty());
    EXPECT_THAT(output.lines(), ElementsAre("设置预设 获取api 失败"));
    cache.withBridge(bridge, [](TestCellBridge& b) {
        EXPECT_EQ(b.getSpeed(), -1.0);
        EXPECT_EQ(b.getPosY_index(), 6);
    });
    EXPECT_FALSE(principal->applyPresetValues(FxMyParaameter::defaultParameters(), kCMTimeZero));
}

// One session: a host, a device cache and the principal over them, with the lengths in pixels
// set in the host's parameters and one frame rendered at a render scale.
struct ScaledSession {
    static constexpr uint32_t kLengthIDs[] = {1001, 1003, 1005, 1017};  // size, letters, marks, outline
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    MetalDeviceCache cache;
    std::shared_ptr<QorviWatermarkPlugIn> principal = std::make_shared<QorviWatermarkPlugIn>(host, cache);

    explicit ScaledSession(double scale) {
        NSErrorPtr error;
        EXPECT_TRUE(principal->addParametersWithError(&error));
        const CMTime time = CMTimeMake(3, 30);
        const auto setting = host->host.apiForProtocol<FxParameterSettingAPI_v6>();
        setting->setIntValue(33, 1001, time);
        setting->setFloatValue(2.5, 1003, time);
        setting->setFloatValue(17.5, 1005, time);
        setting->setFloatValue(1.5, 1017, time);
        FxPluginState state;
        EXPECT_TRUE(principal->pluginState(&state, time, 0, &error));
        const auto source = render_test::makeTile(kCVPixelFormatType_32BGRA, 64, 36, {0.2f, 0.4f, 0.6f, 1}, scale);
        const auto destination = render_test::makeTile(kCVPixelFormatType_32BGRA, 64, 36, {}, scale);
        EXPECT_TRUE(principal->renderDestinationImage(destination, {source}, state, time, &error));
    }

    // Chooses "上下运动" and gives what the write-back left in the four length parameters.
    std::vector<double> lengthsAfterPreset() {
        const CMTime time = CMTimeMake(3, 30);
        host->host.apiForProtocol<FxParameterSettingAPI_v6>()->setIntValue(kUpAndDown, 600, time);
        NSErrorPtr error;
        EXPECT_TRUE(principal->parameterChanged(600, time, &error));
        return {double(host->valueOf<int32_t>(1001, 3)), host->valueOf<double>(1003, 3),
                host->valueOf<double>(1005, 3), host->valueOf<double>(1017, 3)};
    }
};

TEST(PresetPopupAtRenderScale, WritesTheLengthsBackAtFullSize) {
    render_test::useServiceBundle();
    ScaledSession fullSize(1.0);
    const std::vector<double> atFullSize = fullSize.lengthsAfterPreset();
    EXPECT_EQ(atFullSize, (std::vector<double>{33, 2.5, 17.5, 1.5}));
    for (const double scale : {0.5, 0.25, 2.0, 0.3}) {
        SCOPED_TRACE(scale);
        ScaledSession session(scale);
        // The engine of that scale draws with the scaled lengths (33 x 0.5 rounds to 17, which no
        // division gives back as 33)...
        const auto bridge = session.cache.bridgeForScale(scale, scale);
        EXPECT_EQ(TestCellBridgeProbe::engine(*bridge).fontSize, std::max(1.0, std::round(33 * scale)));
        EXPECT_EQ(TestCellBridgeProbe::engine(*bridge).letterSpacing, float(2.5 * scale));
        // ...and the inspector gets the values of the session at full size.
        EXPECT_EQ(session.lengthsAfterPreset(), atFullSize);
    }
}

// A preset change while frames render at the same scale: the bridge serves one of them at a time.
TEST(PresetPopupConcurrent, WriteBackAndRendersShareOneBridgeSafely) {
    render_test::useServiceBundle();
    auto host = std::make_shared<RecordingHost>();
    MetalDeviceCache cache;
    auto principal = std::make_shared<QorviWatermarkPlugIn>(host, cache);
    NSErrorPtr error;
    ASSERT_TRUE(principal->addParametersWithError(&error));
    const FxPluginState state = render_test::stateOf(render_test::stillRecord());
    // The bridge exists before the threads start: both reach the same one. (Engine objects made
    // on two threads at once meet inside fontconfig, which the race detector cannot see into.)
    cache.bridgeForScale(1.0, 1.0);

    std::atomic<int> failures{0};
    std::thread renders([&] {
        for (int frame = 0; frame < 6; ++frame) {
            const auto source = render_test::makeTile(kCVPixelFormatType_32BGRA, 64, 48, {0.2f, 0.4f, 0.6f, 1.0f});
            const auto destination = render_test::makeTile(kCVPixelFormatType_32BGRA, 64, 48, {0, 0, 0, 0});
            NSErrorPtr renderError;
            if (!principal->renderDestinationImage(destination, {source}, state, CMTimeMake(frame, 30), &renderError))
                ++failures;
        }
    });
    for (int change = 0; change < 6; ++change) {
        NSErrorPtr changeError;
        if (!principal->parameterChanged(600, CMTimeMake(change, 30), &changeError)) ++failures;
    }
    renders.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
