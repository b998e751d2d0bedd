// libFuzzer target for the state-document reader. Any input must either be applied or raise one
// of the JSON library's exceptions; anything else escapes and ends the run as a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "LibQorvilineWatermark.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One engine object for the whole run, as the effect service keeps its engines for its
    // whole life, so that each input lands on the state its predecessors left.
    static LibQorvilineWatermark* const engine = new LibQorvilineWatermark();

    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        LibQorvilineWatermark::fromJsonString(text, *engine);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    // What was read must evaluate, be written, and read back.
    engine->syncFromAnimSet(0);
    engine->syncFromAnimSet(1);
    try {
        LibQorvilineWatermark::fromJsonString(engine->toJsonString(), *engine);
    } catch (const nlohmann::json::exception&) {
        // A single-precision member beyond its range is written as null and refused on reading.
    }
    return 0;
}
