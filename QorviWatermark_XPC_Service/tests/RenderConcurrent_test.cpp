// Renders on many threads at two scales while another thread changes presets on every bridge,
// as the host may do. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MetalDeviceCache.h"
#include "QorviWatermarkPlugIn.h"
#include "RenderTestSupport.h"
#include "ThreadSanitizerLibraries.h"

namespace {

using render_test::makeTile;
using render_test::stateOf;
using render_test::stillRecord;

TEST(RenderConcurrent, RendersAtTwoScalesWhilePresetsChange) {
    render_test::useServiceBundle();
    constexpr int kRenderThreads = 4;  // two a scale, within the five pooled queues of the item
    constexpr int kFrames = 3;
    const FxPluginState state = stateOf(stillRecord());
    std::atomic<int> failures{0};
    std::atomic<bool> rendering{true};
    // fontconfig sets itself up on its first use with atomics that ThreadSanitizer cannot see;
    // one engine made first keeps that out of the threads.
    TestCellBridge warmUp;
    MetalDeviceCache cache;

    std::thread presets([&] {
        const std::vector<std::string> names = TestCellBridge::getALLPresets();
        size_t next = 0;
        while (rendering.load()) {
            cache.forEachBridge([&](const std::string&, TestCellBridge& bridge) {
                bridge.fromJsonString_name(names[next % names.size()]);
                bridge.getOpacity();
                bridge.getPosX_index();
            });
            ++next;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> renders;
    for (int i = 0; i < kRenderThreads; ++i)
        renders.emplace_back([&, i] {
            QorviWatermarkPlugIn plugIn(nullptr, cache);
            const double scale = i % 2 ? 1.0 : 0.5;
            const auto source = makeTile(kCVPixelFormatType_32BGRA, 64, 36, {0.2f, 0.4f, 0.6f, 1.0f}, scale);
            const auto destination = makeTile(kCVPixelFormatType_32BGRA, 64, 36, {}, scale);
            for (int frame = 0; frame < kFrames; ++frame) {
                NSErrorPtr error;
                if (!plugIn.renderDestinationImage(destination, {source}, state, CMTimeMake(frame, 30), &error)) {
                    ++failures;
                    ADD_FAILURE() << error->localizedDescription();
                }
            }
        });
    for (auto& thread : renders) thread.join();
    rendering = false;
    presets.join();

    EXPECT_EQ(failures.load(), 0);
    const auto keys = cache.bridgeKeys();
    EXPECT_EQ(keys, (std::vector<std::string>{"0.5-0.5", "1.0-1.0"}));
    for (const auto& item : cache.deviceCaches())
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(item->takeFreeCommandQueue());
}

}  // namespace
