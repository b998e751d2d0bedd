// Any bytes the host hands back as a plug-in state either fail to decode with ParameterStateError
// or give a record that encodes again and reads back as the same record.
//
// Besides the raw bytes, each input is also tried as the value of one member's entry (the first
// byte picks the member), so that the search reaches the member readers without first having to
// guess the member names.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "FxMyParaameter.h"
#include "FxMyParaameterFields.h"

namespace {

void check(std::span<const uint8_t> state) {
    FxMyParaameter record;
    try {
        record = FxMyParaameter::decodeState(state);
    } catch (const ParameterStateError&) {
        return;
    }
    const std::vector<uint8_t> again = FxMyParaameter::encodeState(record);  // must not throw
    if (!(FxMyParaameter::decodeState(again) == record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    check(input);
    if (size == 0) return 0;

    const auto& fields = fxMyParaameterFields();
    const std::string key = fieldName(fields[data[0] % fields.size()]);
    std::string state = "{\"" + key + "\":";
    state.append(input.begin() + 1, input.end());
    state += "}";
    check(std::span(reinterpret_cast<const uint8_t*>(state.data()), state.size()));
    return 0;
}
