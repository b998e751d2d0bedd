// Reading a state document of many tracks: the cost must grow in proportion to the document.
//
//   engine_state_bench --benchmark_filter=read
#include <benchmark/benchmark.h>

#include <string>

#include "LibQorvilineWatermark.h"

namespace {

// A document whose "animSet" holds `count` tracks of default values, about 12 bytes each: 100,000
// of them make 1.2 MB.
std::string manyTracks(int count) {
    std::string doc = R"({"animSet": {)";
    for (int i = 0; i < count; ++i) {
        if (i) doc += ',';
        doc += "\"t" + std::to_string(i) + R"(": {})";
    }
    return doc + "}}";
}

void readTracks(benchmark::State& state) {
    const std::string doc = manyTracks(static_cast<int>(state.range(0)));
    LibQorvilineWatermark engine;
    for (auto _ : state) {
        LibQorvilineWatermark::fromJsonString(doc, engine);
        benchmark::DoNotOptimize(engine.layout);
    }
    state.SetBytesProcessed(static_cast<int64_t>(doc.size()) * state.iterations());
}
BENCHMARK(readTracks)->Name("read/tracks")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
