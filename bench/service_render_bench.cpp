// The service's whole frame render (renderDestinationImage) at 1920 x 1080 for each layout, with
// BGRA, RGBA half-float and RGBA float tiles, beside the engine's render of the same frame through
// a bridge.
// Text "@Qorvi水印🏓🥰", size 40, rotated 30 degrees, opacity 0.28, every motion off. Times are
// wall-clock: the compositing passes run on the worker pool.
//
//   service_render_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The counters "items" and "bridges" count the device cache's items and bridges after the
// measured frames: a render at a known GPU, format and scale adds none. "cpu_ms" is the CPU time of
// the whole process (every thread) per frame, a steadier figure than the wall-clock time on a
// machine that other work shares.
#include <benchmark/benchmark.h>

#include <ctime>

#include <string>

#include "MetalDeviceCache.h"
#include "QorviWatermarkPlugIn.h"
#include "../QorviWatermark_XPC_Service/tests/RenderTestSupport.h"

namespace {

// CPU time of every thread of the process so far, in milliseconds.
double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

struct Layout {
    const char* name;
    uint32_t layout;
};
constexpr Layout kLayouts[] = {{"single", 0}, {"row", 1}, {"grid", 2}};

struct Format {
    const char* name;
    OSType surfaceFormat;
};
constexpr Format kFormats[] = {{"bgra", kCVPixelFormatType_32BGRA},
                               {"rgba16f", kCVPixelFormatType_64RGBAHalf},
                               {"rgba32f", kCVPixelFormatType_128RGBAFloat}};

// The still record of the render tests with the bench's text, size, rotation, opacity and layout.
FxMyParaameter frameRecord(uint32_t layout) {
    FxMyParaameter record = render_test::stillRecord();
    record.text = "@Qorvi水印🏓🥰";
    record.fontSize = 40;
    record.rotation = 30.0 / 360.0;
    record.opacity = 0.28;
    record.layout = layout;
    return record;
}

void serviceRender(benchmark::State& state, uint32_t layout, OSType format) {
    // The service bundle as built, or a stand-in folder; its library gets the service's shaders.
    render_test::useServiceBundle();
    QorviWatermarkPlugIn plugIn(nullptr);
    const auto source = render_test::makeTile(format, kWidth, kHeight, {0.2f, 0.4f, 0.6f, 1.0f});
    const auto destination = render_test::makeTile(format, kWidth, kHeight, {});
    const FxPluginState pluginState = FxMyParaameter::encodeState(frameRecord(layout));
    // The first frame makes the item, the bridge and the engine's buffer, and loads the fonts.
    NSErrorPtr error;
    if (!plugIn.renderDestinationImage(destination, {source}, pluginState, CMTimeMake(0, 30), &error)) {
        state.SkipWithError(error->localizedDescription().c_str());
        return;
    }
    MetalDeviceCache& cache = MetalDeviceCache::shared();
    const size_t items = cache.deviceCaches().size();
    const size_t bridges = cache.bridgeKeys().size();
    int64_t frame = 1;
    const double cpuBefore = processCpuMilliseconds();
    for (auto _ : state) {
        if (!plugIn.renderDestinationImage(destination, {source}, pluginState, CMTimeMake(frame++, 30), &error)) {
            state.SkipWithError(error->localizedDescription().c_str());
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["cpu_ms"] = benchmark::Counter(processCpuMilliseconds() - cpuBefore, benchmark::Counter::kAvgIterations);
    state.counters["items"] = static_cast<double>(cache.deviceCaches().size());
    state.counters["bridges"] = static_cast<double>(cache.bridgeKeys().size());
    if (cache.deviceCaches().size() != items || cache.bridgeKeys().size() != bridges)
        state.SkipWithError("a render at a known GPU, format and scale added to the device cache");
}

// The engine's part alone: the same values through a bridge of its own, then its render.
void engineRender(benchmark::State& state, uint32_t layout) {
    const FxMyParaameter r = frameRecord(layout);
    TestCellBridge bridge;
    bridge.setSpeed(*r.speed);
    bridge.setText(r.text);
    bridge.setfontSize(static_cast<int32_t>(*r.fontSize));
    bridge.setPosX(0, *r.posX);
    bridge.setPosY(0, *r.posY);
    bridge.setFontSizeScaleSwings(0, 1.0);
    bridge.setOpacity(*r.opacity);
    bridge.setLayout(static_cast<int32_t>(*r.layout));
    bridge.setColor(r.skinColor->redComponent, r.skinColor->greenComponent, r.skinColor->blueComponent,
                    r.skinColor->alphaComponent);
    bridge.setfontName(r.fonttype);
    bridge.setLetterSpacing(*r.letterSpacing);
    bridge.setBlobSpacing(*r.blobSpacing);
    bridge.setFontSizeScale(*r.fontSizeScale);
    bridge.setBlobOffsetFactor(*r.blobOffsetFactor);
    bridge.setRotation(0, *r.rotation);
    bridge.setStrokeWidth(*r.strokeWidth);
    bridge.setStrokeColor(r.strokeColor->redComponent, r.strokeColor->greenComponent, r.strokeColor->blueComponent,
                          r.strokeColor->alphaComponent);
    bridge.setWidth(kWidth);
    bridge.setHeight(kHeight);
    bridge.width();
    bridge.pixelData();  // the first frame allocates the buffer and loads the fonts
    int32_t frame = 1;
    const double cpuBefore = processCpuMilliseconds();
    for (auto _ : state) {
        bridge.setFrame(frame++);
        benchmark::DoNotOptimize(bridge.pixelData());
        benchmark::ClobberMemory();
    }
    state.counters["cpu_ms"] = benchmark::Counter(processCpuMilliseconds() - cpuBefore, benchmark::Counter::kAvgIterations);
}

const bool kRegistered = [] {
    for (const Layout& layout : kLayouts) {
        const std::string size = "_" + std::to_string(kWidth) + "x" + std::to_string(kHeight);
        benchmark::RegisterBenchmark(("engine/" + std::string(layout.name) + size).c_str(), engineRender,
                                     layout.layout)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const Format& format : kFormats)
            benchmark::RegisterBenchmark(
                ("service/" + std::string(layout.name) + size + "_" + format.name).c_str(), serviceRender,
                layout.layout, format.surfaceFormat)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
