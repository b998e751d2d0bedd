// The field table of FxMyParaameter: each of the 68 members described once (state key, kind,
// whether it travels through the plug-in state, default, where it lives in the record). The
// defaults, the state writer and the state reader all walk this table.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "FxMyParaameter.h"

// Constant members (IDs, names, the layout entries) come from the defaults and are never read
// from a state; variable members are the ones the state carries.
enum class Travel { Constant, Variable };

template <class T>
struct Field {
    using value_type = T;

    const char* name;  // the member's name, which is also its key in the state
    std::optional<T> FxMyParaameter::*member;
    Travel travel;
    T defaultValue;
};

// The kind of a field is the type of its member.
using FieldSpec = std::variant<Field<std::string>, Field<uint32_t>, Field<int32_t>, Field<double>,
                               Field<std::vector<std::string>>, Field<FxMyColor>>;

// All 68 fields in declaration order.
const std::vector<FieldSpec>& fxMyParaameterFields();

inline const char* fieldName(const FieldSpec& spec) {
    return std::visit([](const auto& field) { return field.name; }, spec);
}

inline Travel fieldTravel(const FieldSpec& spec) {
    return std::visit([](const auto& field) { return field.travel; }, spec);
}
