// The renderer's cost per frame for each layout, with and without an outline, at 1920 x 1080
// and 3840 x 2160: text "@Qorvi水印🏓🥰", size 40, rotated 30 degrees, opacity 0.28. Beside them, a
// plain memset of a buffer of the same size: the clear that every frame must do is the floor.
//
//   engine_render_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   QW_BENCH_PNG_DIR=/tmp/frames engine_render_bench      # also writes every measured frame
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LibQorvilineWatermark.h"

namespace {

struct Case {
    const char* name;
    int layout;
};
constexpr Case kLayouts[] = {{"single", 0}, {"row", 1}, {"grid", 2}};
constexpr int kSizes[][2] = {{1920, 1080}, {3840, 2160}};

void writePng(LibQorvilineWatermark& engine, const std::string& name) {
    const char* dir = std::getenv("QW_BENCH_PNG_DIR");
    if (!dir || engine.pixels.empty()) return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        engine.pixels.data(), CAIRO_FORMAT_ARGB32, engine.width, engine.height, engine.width * 4);
    cairo_surface_write_to_png(surface, (std::string(dir) + "/" + name + ".png").c_str());
    cairo_surface_destroy(surface);
}

void renderFrame(benchmark::State& state, int layout, int width, int height, bool outline, std::string name) {
    LibQorvilineWatermark engine;
    engine.text = "@Qorvi水印🏓🥰";
    engine.setLayoutType(layout);
    engine.setValue("width", width);
    engine.setValue("height", height);
    engine.setValue("fontSize", 40);
    engine.setValue("rotation", 30.0 / 360.0);
    engine.setValue("opacity", 0.28);
    engine.setStrokeWidth(outline ? 3.0f : 0.0f);
    engine.render();  // the first frame allocates the buffer and loads the fonts
    for (auto _ : state) {
        engine.render();
        benchmark::DoNotOptimize(engine.pixels.data());
        benchmark::ClobberMemory();
    }
    writePng(engine, name);
}

void clearFrame(benchmark::State& state, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 1);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

const bool kRegistered = [] {
    for (const auto& size : kSizes)
        benchmark::RegisterBenchmark(
            ("memset/" + std::to_string(size[0]) + "x" + std::to_string(size[1])).c_str(), clearFrame, size[0],
            size[1])
            ->Unit(benchmark::kMillisecond);
    for (const auto& size : kSizes)
        for (const Case& c : kLayouts)
            for (const bool outline : {false, true}) {
                const std::string name = std::string(c.name) + "_" + std::to_string(size[0]) + "x" +
                                         std::to_string(size[1]) + (outline ? "_outline" : "");
                benchmark::RegisterBenchmark(("render/" + name).c_str(), renderFrame, c.layout, size[0], size[1],
                                             outline, name)
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
