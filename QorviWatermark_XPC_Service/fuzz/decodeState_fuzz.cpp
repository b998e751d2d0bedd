// Any bytes the host hands back as a plug-in state either fail to decode with ParameterStateError
// or give a record that encodes again and reads back as the same record.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FxMyParaameter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FxMyParaameter record;
    try {
        record = FxMyParaameter::decodeState(std::span<const uint8_t>(data, size));
    } catch (const ParameterStateError&) {
        return 0;
    }
    const std::vector<uint8_t> state = FxMyParaameter::encodeState(record);  // must not throw
    if (!(FxMyParaameter::decodeState(state) == record)) std::abort();
    return 0;
}
