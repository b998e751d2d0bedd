// Reading session texts with many members in one object: 200,000 unknown top-level keys
// (refused once read) and 100,001 keyframes of one parameter, at growing sizes, so that the
// time per member shows whether reading grows in proportion to the text. Beside them, the
// library's ordered JSON type reading the same unknown keys, which searches the members on
// every insertion.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "FxHost/Session.h"

namespace {

std::string unknownKeys(int64_t count) {
    std::string text = "{";
    for (int64_t i = 0; i < count; ++i) text += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":0";
    return text + "}";
}

std::string keyframes(int64_t count) {
    std::string text = R"({"frames": 100000, "parameters": {"1002": {)";
    for (int64_t i = 0; i < count; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0.5";
    return text + "}}}";
}

void UnknownKeys(benchmark::State& state) {
    const std::string text = unknownKeys(state.range(0));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(parseSession(text, "/clips"));
        } catch (const SessionError& error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(UnknownKeys)->Arg(12500)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();

void Keyframes(benchmark::State& state) {
    const std::string text = keyframes(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(parseSession(text, "/clips"));
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(Keyframes)->Arg(6250)->Arg(25000)->Arg(100001)->Unit(benchmark::kMillisecond)->Complexity();

void LibraryOrderedJson(benchmark::State& state) {
    const std::string text = unknownKeys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LibraryOrderedJson)->Arg(3125)->Arg(6250)->Arg(12500)->Arg(25000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
