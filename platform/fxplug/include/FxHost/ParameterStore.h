// The host's parameter list: the parameters a principal declares, in order, with their
// subgroups, and each parameter's value over the clip: one value, or keyframes by frame number
// (floats move linearly between keyframes, every other kind holds the keyframe before).
//
//   ParameterStore store;
//   FxHostParameter opacity = declared(1002, FxParameterKind::FloatSlider, "透明度", 0);
//   opacity.value = 0.25;
//   store.add(opacity);
//   store.setKeyframes(1002, {{0, 0.0}, {30, 1.0}});
//   store.valueAt(1002, 15.0);                          // 0.5
//
// All calls may come from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "FxPlug/FxCustomParameterInterpolation_v2.h"
#include "FxPlug/FxParameterFlags.h"

enum class FxParameterKind { Custom, Popup, String, FontMenu, IntSlider, FloatSlider, Color, SubGroup, PushButton };

struct FxHostColor {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const FxHostColor&) const = default;
};

// The value of one parameter: integers for popups (the entry index) and integer sliders,
// doubles for float sliders, text for strings and font menus (the font's name), colours;
// nothing for custom parameters, subgroups and buttons.
using FxHostValue = std::variant<std::monostate, int32_t, double, std::string, FxHostColor>;

// A parameter of that ID, kind, name and flags, its other members empty.
struct FxHostParameter;
FxHostParameter declared(uint32_t id, FxParameterKind kind, std::string name, FxParameterFlags flags);

// The kind of value a parameter of `kind` holds (the index of the alternative in FxHostValue).
size_t valueIndexOfKind(FxParameterKind kind);

struct FxHostParameter {
    uint32_t id = 0;
    FxParameterKind kind = FxParameterKind::String;
    std::string name;
    FxParameterFlags flags = 0;
    std::vector<std::string> entries;                                  // popup entries
    double parameterMin = 0, parameterMax = 0, sliderMin = 0, sliderMax = 0, delta = 0;  // sliders
    std::optional<uint32_t> group;                                     // the enclosing subgroup
    std::function<void()> action;                                      // a push button's action
    std::shared_ptr<const FxCustomParameterInterpolation_v2> customValue;
    FxHostValue value;                                                 // the default, then the value
    std::map<int64_t, FxHostValue> keyframes;                          // when not empty, these decide
};

class ParameterStore {
public:
    // Appends a parameter to the open subgroup (if any). Refused: a duplicate ID, a value of the
    // wrong kind, a popup default that is no entry.
    bool add(FxHostParameter parameter);
    // Opens a subgroup: itself a parameter of kind SubGroup; the following ones belong to it.
    bool startSubGroup(const std::string& name, uint32_t id, FxParameterFlags flags);
    // Closes the innermost open subgroup; refused when none is open.
    bool endSubGroup();
    // No subgroup left open.
    bool balanced() const;

    // A copy of every parameter, in the order declared.
    std::vector<FxHostParameter> parameters() const;
    std::optional<FxHostParameter> parameter(uint32_t id) const;
    // The parameter's kind alone, without copying the parameter.
    std::optional<FxParameterKind> kindOf(uint32_t id) const;

    // The value at frame position `frame` (fractions between frames are allowed).
    std::optional<FxHostValue> valueAt(uint32_t id, double frame) const;
    // With keyframes, sets the keyframe at the nearest frame; otherwise replaces the value (also
    // when `frame` is nothing). Refused: an unknown parameter or a value of another kind.
    bool setValue(uint32_t id, const FxHostValue& value, std::optional<double> frame);
    // Replaces the parameter's value by these keyframes (at least one). Refused as setValue, and
    // for a text (String) parameter, which holds one value for the whole clip.
    bool setKeyframes(uint32_t id, std::map<int64_t, FxHostValue> keyframes);

private:
    FxHostParameter* find(uint32_t id);
    const FxHostParameter* find(uint32_t id) const;

    mutable std::mutex mutex_;
    std::vector<FxHostParameter> parameters_;
    std::vector<uint32_t> openGroups_;
};
