/*
 * Builds the field table of FxMyParaameter and uses it to make the default record, to write a
 * record as compact JSON and to read JSON bytes back into a record. Each table entry is a
 * FieldSpec variant. std::visit picks, from the member's kind, a toState overload when writing and
 * a fromState specialisation when reading. Writing checks text for UTF-8 and doubles for
 * finiteness before the JSON library sees them. Reading parses with a nesting limit, requires an
 * object, gives constant members their defaults and checks each variable entry against its
 * member's kind. Every failure becomes a ParameterStateError, with an empty member when the
 * document as a whole is at fault.
 */
#include "FxMyParaameter.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "FxMyParaameterFields.h"
#include "JsonNestingLimit.h"

namespace {

using Json = nlohmann::json;
// Written in declaration order, which makes states easy to read side by side with the record.
using OrderedJson = nlohmann::ordered_json;
using Strings = std::vector<std::string>;

// Wraps one typed Field in the FieldSpec variant. std::type_identity_t makes T come only from the
// member pointer, so a default such as 900 or "内容" converts to the member's type (uint32_t,
// std::string) instead of clashing with it during deduction.
template <class T>
FieldSpec field(const char* name, std::optional<T> FxMyParaameter::*member, Travel travel,
                std::type_identity_t<T> defaultValue) {
    return Field<T>{name, member, travel, std::move(defaultValue)};
}

}  // namespace

const std::vector<FieldSpec>& fxMyParaameterFields() {
// The key is spelled from the member itself, so the two can never drift apart.
#define QW_FIELD(member, travel, defaultValue) \
    field(#member, &FxMyParaameter::member, travel, defaultValue)
    // The table is a function-local static, built once on the first call, and every later caller
    // shares the same vector by reference; its order is the order written below.
    static const std::vector<FieldSpec> fields = [] {
        constexpr Travel C = Travel::Constant;
        constexpr Travel V = Travel::Variable;
        // The four values go to red, green, blue and alpha in FxMyColor's declaration order: red
        // 0.7, opaque.
        const FxMyColor darkRed{0.7, 0, 0, 1};
        // This default is shared by the four *Type_list_name and *Swings_list_name members, which
        // are Variable and so travel through the state. layout_list_name is Constant and always
        // comes back at its default.
        const Strings onlyStatic{"静态"};
        return std::vector<FieldSpec>{
            QW_FIELD(text, V, "我的水印"),
            QW_FIELD(text_ID, C, 900),
            QW_FIELD(text_name, C, "内容"),
            QW_FIELD(fonttype, V, "Helvetica"),
            QW_FIELD(fonttype_int, V, 0),
            QW_FIELD(fonttype_ID, C, 901),
            QW_FIELD(fonttype_name, C, "字体"),
            QW_FIELD(fontSize, V, 40),
            QW_FIELD(fontSize_ID, C, 1001),
            QW_FIELD(fontSize_name, C, "字体大小"),
            QW_FIELD(opacity, V, 0.25),
            QW_FIELD(opacity_ID, C, 1002),
            QW_FIELD(opacity_name, C, "透明度"),
            QW_FIELD(letterSpacing, V, 0),
            QW_FIELD(letterSpacing_ID, C, 1003),
            QW_FIELD(letterSpacing_name, C, "字间距"),
            QW_FIELD(layout, V, 0),
            QW_FIELD(layout_ID, C, 1004),
            QW_FIELD(layout_name, C, "布局类型"),
            QW_FIELD(layout_list_name, C, (Strings{"单个", "单行", "动态全屏"})),
            QW_FIELD(blobSpacing, V, 0),
            QW_FIELD(blobSpacing_ID, C, 1005),
            QW_FIELD(blobSpacing_name, C, "布局间距"),
            QW_FIELD(fontSizeScale, V, 1),
            QW_FIELD(fontSizeScale_ID, C, 1006),
            QW_FIELD(fontSizeScale_name, C, "缩放"),
            QW_FIELD(blobOffsetFactor, V, 1),
            QW_FIELD(blobOffsetFactor_ID, C, 1007),
            QW_FIELD(blobOffsetFactor_name, C, "偏移"),
            QW_FIELD(posX, V, 0.5),
            QW_FIELD(posX_ID, C, 1008),
            QW_FIELD(posX_name, C, "x坐标"),
            QW_FIELD(posY, V, 0.5),
            QW_FIELD(posY_ID, C, 1009),
            QW_FIELD(posY_name, C, "y坐标"),
            QW_FIELD(posXType, V, 1),
            QW_FIELD(posXType_ID, C, 1012),
            QW_FIELD(posXType_name, C, "x坐标动态类型"),
            QW_FIELD(posXType_list_name, V, onlyStatic),
            QW_FIELD(posYType, V, 2),
            QW_FIELD(posYType_ID, C, 1013),
            QW_FIELD(posYType_name, C, "y坐标动态类型"),
            QW_FIELD(posYType_list_name, V, onlyStatic),
            QW_FIELD(rotation, V, 0),
            QW_FIELD(rotation_ID, C, 1016),
            QW_FIELD(rotation_name, C, "旋转"),
            QW_FIELD(rotationType, V, 0),
            QW_FIELD(rotationType_ID, C, 1019),
            QW_FIELD(rotationType_name, C, "旋转动态类型"),
            QW_FIELD(rotationType_list_name, V, onlyStatic),
            QW_FIELD(skinColor, V, darkRed),
            QW_FIELD(skinColor_ID, C, 1010),
            QW_FIELD(skinColor_name, C, "颜色"),
            QW_FIELD(speed, V, 0.1),
            QW_FIELD(speed_ID, C, 1011),
            QW_FIELD(speed_name, C, "速度"),
            QW_FIELD(strokeColor, V, darkRed),
            QW_FIELD(strokeColor_ID, C, 1015),
            QW_FIELD(strokeColor_name, C, "描边颜色"),
            QW_FIELD(strokeWidth, V, 0),
            QW_FIELD(strokeWidth_ID, C, 1017),
            QW_FIELD(strokeWidth_name, C, "描边宽度"),
            QW_FIELD(savePresets_ID, C, 1018),
            QW_FIELD(savePresets_name, C, "保存预设"),
            QW_FIELD(fontSizeScaleSwings, V, 0),
            QW_FIELD(fontSizeScaleSwings_ID, C, 1020),
            QW_FIELD(fontSizeScaleSwings_name, C, "缩放动态类型"),
            QW_FIELD(fontSizeScaleSwings_list_name, V, onlyStatic),
        };
    }();
#undef QW_FIELD
    return fields;
}

namespace {

// The entries of a colour object, in the order they are written.
constexpr std::pair<const char*, double FxMyColor::*> kColorComponents[] = {
    {"redComponent", &FxMyColor::redComponent},
    {"greenComponent", &FxMyColor::greenComponent},
    {"blueComponent", &FxMyColor::blueComponent},
    {"alphaComponent", &FxMyColor::alphaComponent},
};

// Every error path ends here. An empty member gives the bare message and any other member is
// prefixed, as in "text: holds text that is not valid UTF-8".
[[noreturn]] void fail(const char* member, const std::string& message) {
    throw ParameterStateError(member, message);
}

// --- writing ---------------------------------------------------------------------------------

// The JSON library would refuse the whole document later; refusing here names the member.
void requireUtf8(const char* member, const std::string& text) {
    // With its default error handler, dump() throws a type_error for invalid UTF-8. The dumped
    // text itself is discarded.
    try {
        (void)Json(text).dump();
    } catch (const Json::type_error&) {
        fail(member, "holds text that is not valid UTF-8");
    }
}

void requireFinite(const char* member, double value) {
    // The JSON library writes a non-finite double as null, which decodeState reads as an absent
    // member, so writing it would silently lose the value.
    if (!std::isfinite(value)) fail(member, "holds a NaN or infinite number");
}

OrderedJson toState(const char* member, const std::string& value) {
    requireUtf8(member, value);
    return value;
}

// A 32-bit integer always fits a JSON integer exactly, so these overloads need no check.
OrderedJson toState(const char*, uint32_t value) { return value; }

OrderedJson toState(const char*, int32_t value) { return value; }

OrderedJson toState(const char* member, double value) {
    requireFinite(member, value);
    return value;
}

// Each element is checked on its own, and a bad element fails under the list member's name.
OrderedJson toState(const char* member, const Strings& values) {
    OrderedJson list = OrderedJson::array();
    for (const std::string& value : values) list.push_back(toState(member, value));
    return list;
}

// The object is ordered, so the keys come out in kColorComponents order. Each component goes
// through the double overload and must be finite.
OrderedJson toState(const char* member, const FxMyColor& color) {
    OrderedJson object = OrderedJson::object();
    for (const auto& [key, component] : kColorComponents) {
        object[key] = toState(member, color.*component);
    }
    return object;
}

// --- reading ---------------------------------------------------------------------------------
// Each reader gives nothing when the entry does not fit the member's kind.

template <class Int>
std::optional<Int> wholeNumber(const Json& entry) {
    // The JSON library keeps a non-negative integer as unsigned, a negative one as integer, and
    // anything written with a fraction or exponent as float. std::in_range refuses instead of
    // wrapping: 4294967296 or -1 give nothing for uint32_t.
    if (entry.is_number_unsigned()) {
        const auto value = entry.get<uint64_t>();
        if (std::in_range<Int>(value)) return static_cast<Int>(value);
    } else if (entry.is_number_integer()) {
        const auto value = entry.get<int64_t>();
        if (std::in_range<Int>(value)) return static_cast<Int>(value);
    } else if (entry.is_number_float()) {
        // 40.0 is a whole number; the bounds are exact as doubles for 32-bit integers.
        const auto value = entry.get<double>();
        // For example, 40.0 reads as 40, 40.5 fails the trunc test, and 1e10 is above the uint32_t
        // maximum. The checks run before the cast, so the cast is always in range.
        if (std::isfinite(value) && value == std::trunc(value) &&
            value >= static_cast<double>(std::numeric_limits<Int>::min()) &&
            value <= static_cast<double>(std::numeric_limits<Int>::max())) {
            return static_cast<Int>(value);
        }
    }
    return std::nullopt;
}

template <class T>
std::optional<T> fromState(const Json& entry);

template <>
std::optional<std::string> fromState(const Json& entry) {
    if (!entry.is_string()) return std::nullopt;
    return entry.get<std::string>();
}

template <>
std::optional<uint32_t> fromState(const Json& entry) {
    return wholeNumber<uint32_t>(entry);
}

template <>
std::optional<int32_t> fromState(const Json& entry) {
    return wholeNumber<int32_t>(entry);
}

template <>
std::optional<double> fromState(const Json& entry) {
    // Any number kind is accepted, so an integer entry such as 40 reads as 40.0.
    if (!entry.is_number()) return std::nullopt;
    return entry.get<double>();
}

template <>
std::optional<Strings> fromState(const Json& entry) {
    // A single non-string element refuses the whole list. An empty array gives a present, empty
    // list, not an absent member.
    if (!entry.is_array()) return std::nullopt;
    Strings values;
    values.reserve(entry.size());
    for (const Json& element : entry) {
        if (!element.is_string()) return std::nullopt;
        values.push_back(element.get<std::string>());
    }
    return values;
}

template <>
std::optional<FxMyColor> fromState(const Json& entry) {
    // All four keys must be present and numeric, and any further keys are ignored. The components
    // are not range-checked.
    if (!entry.is_object()) return std::nullopt;
    FxMyColor color;
    for (const auto& [key, component] : kColorComponents) {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_number()) return std::nullopt;
        color.*component = found->get<double>();
    }
    return color;
}

// What a member's entry must be, for the failure message.
template <class T>
constexpr const char* expectedEntry() {
    if constexpr (std::is_same_v<T, std::string>) return "a string";
    if constexpr (std::is_same_v<T, uint32_t>) return "a whole number from 0 to 4294967295";
    if constexpr (std::is_same_v<T, int32_t>) return "a whole number from -2147483648 to 2147483647";
    if constexpr (std::is_same_v<T, double>) return "a number";
    if constexpr (std::is_same_v<T, Strings>) return "an array of strings";
    if constexpr (std::is_same_v<T, FxMyColor>)
        return "an object with the numbers redComponent, greenComponent, blueComponent and "
               "alphaComponent";
}

}  // namespace

// An empty member gives the message alone; otherwise the text reads "member: message".
ParameterStateError::ParameterStateError(std::string member, const std::string& message)
    : std::runtime_error(member.empty() ? message : member + ": " + message),
      member_(std::move(member)) {}

// Constant and variable fields alike get their defaults, so every member of the result is present.
FxMyParaameter FxMyParaameter::defaultParameters() {
    FxMyParaameter record;
    for (const FieldSpec& spec : fxMyParaameterFields()) {
        std::visit([&](const auto& field) { record.*field.member = field.defaultValue; }, spec);
    }
    return record;
}

// Absent members are left out, so they decode as absent again. Present constant members are
// written as well, although decodeState ignores them. dump() with no indent gives the compact
// form.
std::vector<uint8_t> FxMyParaameter::encodeState(const FxMyParaameter& record) {
    OrderedJson state = OrderedJson::object();
    for (const FieldSpec& spec : fxMyParaameterFields()) {
        std::visit(
            [&](const auto& field) {
                if (const auto& value = record.*field.member) {
                    state[field.name] = toState(field.name, *value);
                }
            },
            spec);
    }
    const std::string text = state.dump();
    return std::vector<uint8_t>(text.begin(), text.end());
}

FxMyParaameter FxMyParaameter::decodeState(std::span<const uint8_t> bytes) {
    Json state;
    try {
        // A key that occurs twice is read as the JSON library reads it: the last one wins. Nesting
        // is limited as for the engine's state documents, so memory stays in proportion to the
        // bytes however deep they nest.
        state = qw::json::parseNestingAtMost(bytes.begin(), bytes.end(), qw::json::kMaxNestingDepth);
    } catch (const Json::exception& error) {
        // Parse failures, including a too deep nesting, are reported with an empty member.
        fail("", std::string("the plug-in state is not valid JSON: ") + error.what());
    }
    // Valid JSON that is not an object, such as "[]" or "5", is refused here.
    if (!state.is_object()) fail("", "the plug-in state is not a JSON object");

    FxMyParaameter record;
    for (const FieldSpec& spec : fxMyParaameterFields()) {
        std::visit(
            [&](const auto& field) {
                using T = typename std::decay_t<decltype(field)>::value_type;
                // The state's entry for a constant member is never looked at, so even a malformed
                // one is ignored and the default wins.
                if (field.travel == Travel::Constant) {
                    record.*field.member = field.defaultValue;
                    return;
                }
                const auto entry = state.find(field.name);
                // Missing and null are treated alike. Keys that are not in the table are never
                // visited, so unknown entries are ignored.
                if (entry == state.end() || entry->is_null()) return;  // stays absent
                auto value = fromState<T>(*entry);
                // The first variable member that does not fit aborts the whole decode; no partly
                // filled record is returned.
                if (!value) fail(field.name, std::string("expected ") + expectedEntry<T>());
                record.*field.member = std::move(value);
            },
            spec);
    }
    return record;
}
