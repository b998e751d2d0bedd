// The effect's parameter record: for every parameter its value, host parameter ID, display name
// and (for popups) entries. A record from defaultParameters() doubles as the parameter table; the
// record's compact JSON form is the plug-in state that the host keeps for each frame.
//
//   FxMyParaameter record = FxMyParaameter::defaultParameters();
//   record.text = "© me";
//   std::vector<uint8_t> state = FxMyParaameter::encodeState(record);
//   FxMyParaameter back = FxMyParaameter::decodeState(state);   // throws ParameterStateError
//
// Only the 25 variable members travel through the state; decoding gives the constant members
// (IDs, names, the layout entries) their defaults whatever the state says.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A colour as the host's colour parameters report it: fractions from 0 to 1, not checked.
struct FxMyColor {
    double redComponent = 0;
    double greenComponent = 0;
    double blueComponent = 0;
    double alphaComponent = 0;

    bool operator==(const FxMyColor&) const = default;
};

// Raised when a record cannot be written as a state or a state cannot be read as a record.
class ParameterStateError : public std::runtime_error {
public:
    // `member` is the member at fault, empty when the state as a whole is unreadable.
    ParameterStateError(std::string member, const std::string& message);
    const std::string& member() const { return member_; }

private:
    std::string member_;
};

// Every member is optional: absent is never the same as 0 or empty. The order and the names are
// those of the plug-in state; FxMyParaameter.cpp describes each member once, in its field table.
struct FxMyParaameter {
    std::optional<std::string> text;
    std::optional<uint32_t> text_ID;
    std::optional<std::string> text_name;

    std::optional<std::string> fonttype;
    std::optional<int32_t> fonttype_int;
    std::optional<uint32_t> fonttype_ID;
    std::optional<std::string> fonttype_name;

    std::optional<uint32_t> fontSize;
    std::optional<uint32_t> fontSize_ID;
    std::optional<std::string> fontSize_name;

    std::optional<double> opacity;
    std::optional<uint32_t> opacity_ID;
    std::optional<std::string> opacity_name;

    std::optional<double> letterSpacing;
    std::optional<uint32_t> letterSpacing_ID;
    std::optional<std::string> letterSpacing_name;

    std::optional<uint32_t> layout;
    std::optional<uint32_t> layout_ID;
    std::optional<std::string> layout_name;
    std::optional<std::vector<std::string>> layout_list_name;

    std::optional<double> blobSpacing;
    std::optional<uint32_t> blobSpacing_ID;
    std::optional<std::string> blobSpacing_name;

    std::optional<double> fontSizeScale;
    std::optional<uint32_t> fontSizeScale_ID;
    std::optional<std::string> fontSizeScale_name;

    std::optional<double> blobOffsetFactor;
    std::optional<uint32_t> blobOffsetFactor_ID;
    std::optional<std::string> blobOffsetFactor_name;

    std::optional<double> posX;
    std::optional<uint32_t> posX_ID;
    std::optional<std::string> posX_name;

    std::optional<double> posY;
    std::optional<uint32_t> posY_ID;
    std::optional<std::string> posY_name;

    std::optional<uint32_t> posXType;
    std::optional<uint32_t> posXType_ID;
    std::optional<std::string> posXType_name;
    std::optional<std::vector<std::string>> posXType_list_name;

    std::optional<uint32_t> posYType;
    std::optional<uint32_t> posYType_ID;
    std::optional<std::string> posYType_name;
    std::optional<std::vector<std::string>> posYType_list_name;

    std::optional<double> rotation;
    std::optional<uint32_t> rotation_ID;
    std::optional<std::string> rotation_name;

    std::optional<uint32_t> rotationType;
    std::optional<uint32_t> rotationType_ID;
    std::optional<std::string> rotationType_name;
    std::optional<std::vector<std::string>> rotationType_list_name;

    std::optional<FxMyColor> skinColor;
    std::optional<uint32_t> skinColor_ID;
    std::optional<std::string> skinColor_name;

    std::optional<double> speed;
    std::optional<uint32_t> speed_ID;
    std::optional<std::string> speed_name;

    std::optional<FxMyColor> strokeColor;
    std::optional<uint32_t> strokeColor_ID;
    std::optional<std::string> strokeColor_name;

    std::optional<double> strokeWidth;
    std::optional<uint32_t> strokeWidth_ID;
    std::optional<std::string> strokeWidth_name;

    std::optional<uint32_t> savePresets_ID;
    std::optional<std::string> savePresets_name;

    std::optional<uint32_t> fontSizeScaleSwings;
    std::optional<uint32_t> fontSizeScaleSwings_ID;
    std::optional<std::string> fontSizeScaleSwings_name;
    std::optional<std::vector<std::string>> fontSizeScaleSwings_list_name;

    bool operator==(const FxMyParaameter&) const = default;

    // Every member present, at its default.
    static FxMyParaameter defaultParameters();
    // The plug-in state: compact JSON, raw UTF-8, one entry per present member. Throws
    // ParameterStateError for a NaN or infinite double and for a string that is not UTF-8.
    static std::vector<uint8_t> encodeState(const FxMyParaameter& record);
    // Throws ParameterStateError when the bytes are not a JSON object or a variable member's
    // entry does not fit the member; an entry that is missing or null leaves the member absent.
    static FxMyParaameter decodeState(std::span<const uint8_t> state);
};

// A named parameter set (the principal keeps one, with an empty name and the defaults).
struct Ys_FxMyParaameter {
    std::string name;
    FxMyParaameter fx_P;
};
