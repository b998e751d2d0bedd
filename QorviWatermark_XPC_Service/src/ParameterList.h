// The effect's parameter list as one table: 27 parameters (and the two subgroup ends) in the
// order the inspector shows them. IDs, names and defaults of the value parameters come from the
// parameter record; the others are fixed here.
//
//   declareParameters(*creationAPI, record, {[&] { checkForUpdates(); }, [&] { openMoreApps(); }});
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "FxMyParaameter.h"
#include "FxPlug/FxParameterFlags.h"

class FxParameterCreationAPI_v5;

enum class ParameterKind { Custom, Popup, String, FontMenu, IntSlider, FloatSlider, Color, GroupStart, GroupEnd, PushButton };
// Localised names are keys of the main bundle's default string table; plain names are shown as
// they stand.
enum class Naming { Localised, Plain };
// Where a popup's entries come from.
enum class Entries { None, Presets, Layout, Motions, Divider };
enum class ButtonAction { None, CheckForUpdates, MorePlugIns };

struct SliderRange {
    double parameterMin = 0, parameterMax = 0, sliderMin = 0, sliderMax = 0, delta = 0;
};

using RecordValue = std::variant<std::monostate, std::optional<std::string> FxMyParaameter::*,
                                 std::optional<uint32_t> FxMyParaameter::*, std::optional<double> FxMyParaameter::*,
                                 std::optional<FxMyColor> FxMyParaameter::*>;

struct ParameterRow {
    ParameterKind kind = ParameterKind::Custom;
    Naming naming = Naming::Plain;
    // Fixed ID, name and popup default, used when the row has no record members.
    uint32_t id = 0;
    std::string name;
    int32_t popupDefault = 0;
    // The record's members for the value (the default), the ID and the name.
    RecordValue value;
    std::optional<uint32_t> FxMyParaameter::*idMember = nullptr;
    std::optional<std::string> FxMyParaameter::*nameMember = nullptr;
    Entries entries = Entries::None;
    SliderRange range;
    FxParameterFlags flags = 0;
    ButtonAction action = ButtonAction::None;
};

// Every row in order, subgroup ends included.
const std::vector<ParameterRow>& parameterRows();

// The row's ID and name as the host gets them (a localised name already looked up).
uint32_t rowID(const ParameterRow& row, const FxMyParaameter& record);
std::string rowName(const ParameterRow& row, const FxMyParaameter& record);

// The principal's two push-button actions.
struct ParameterActions {
    std::function<void()> checkForUpdates;
    std::function<void()> morePlugIns;
};

// Creates every parameter of the table through `create`, reading IDs, names and defaults from
// `record`. The results of the creation calls are not inspected.
void declareParameters(FxParameterCreationAPI_v5& create, const FxMyParaameter& record,
                       const ParameterActions& actions);
