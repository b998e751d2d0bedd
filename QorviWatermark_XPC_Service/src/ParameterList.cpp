/*
 * Builds the effect's parameter list from one static table and hands each row to the host's
 * creation API. Small factory functions fill each row's fields. A row gets its ID, name and
 * default either from fixed fields or from member pointers into the parameter record, which are
 * read at declaration time. declareParameters walks the rows in table order, resolves the ID and
 * name, and picks the creation call by the row's kind. Each group start is followed later by its
 * group end, so the host sees correctly nested subgroups.
 */
#include "ParameterList.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/NSBundle.h"
#include "FxPlug/FxParameterCreationAPI_v5.h"
#include "FxPlug/FxParameterFlags.h"
#include "HueSaturation.h"
#include "TestCellBridge.h"

namespace {

// One row of the table: a parameter with where its ID, name and default come from.
enum class ParameterKind { Custom, Popup, String, FontMenu, IntSlider, FloatSlider, Color, GroupStart, GroupEnd, PushButton };
// Localised names are keys of the main bundle's default string table; plain names are shown as
// they stand.
enum class Naming { Localised, Plain };
// Where a popup's entries come from.
enum class Entries { None, Presets, Layout, Motions, Divider };
enum class ButtonAction { None, CheckForUpdates, MorePlugIns };

// Parameter limits bound the value, and slider limits bound the dragged range. For example,
// fontSize {0, 1000, 1, 120, 1} accepts 0 to 1000, offers 1 to 120 on the slider and moves in
// steps of 1.
struct SliderRange {
    double parameterMin = 0, parameterMax = 0, sliderMin = 0, sliderMax = 0, delta = 0;
};

using RecordValue = std::variant<std::monostate, std::optional<std::string> FxMyParaameter::*,
                                 std::optional<uint32_t> FxMyParaameter::*, std::optional<double> FxMyParaameter::*,
                                 std::optional<FxMyColor> FxMyParaameter::*>;

// A row uses either its fixed id, name and popupDefault, or its record members. The member
// pointers, when set, take precedence in rowID, rowName and the popup default.
struct ParameterRow {
    ParameterKind kind = ParameterKind::Custom;
    Naming naming = Naming::Plain;
    // Fixed ID, name and popup default, used when the row has no record members.
    uint32_t id = 0;
    std::string name;
    int32_t popupDefault = 0;
    // The record's members for the value (the default), the ID and the name.
    RecordValue value;
    // Null means rowID falls back to the fixed id.
    std::optional<uint32_t> FxMyParaameter::*idMember = nullptr;
    std::optional<std::string> FxMyParaameter::*nameMember = nullptr;
    Entries entries = Entries::None;
    SliderRange range;
    FxParameterFlags flags = 0;
    ButtonAction action = ButtonAction::None;
};

using R = FxMyParaameter;
using Ids = std::optional<uint32_t> R::*;
using Names = std::optional<std::string> R::*;

// The information panel's parameter and the divider: flags of the host's parameter-flag set.
constexpr FxParameterFlags kPanelFlags = 113;    // bits 0, 4, 5, 6
constexpr FxParameterFlags kDividerFlags = 49;   // bits 0, 4, 5
// The divider popup uses this string both as its name and as its only entry.
const std::string kDivider = "-----------------";  // 17 hyphens
// The information panel's default hue, pi / 6 as the double nearest to it (0x1.0c152382d7366p-1);
// M_PI / 6 rounds to the double one step below.
constexpr double kPanelHue = 0.52359877559829887308;

// Leaves value as monostate and both member pointers null, so the row's ID and name come only from
// the fixed fields.
ParameterRow fixed(ParameterKind kind, uint32_t id, std::string name, Naming naming) {
    ParameterRow row;
    row.kind = kind;
    row.id = id;
    row.name = std::move(name);
    row.naming = naming;
    return row;
}

// ID, name and default all come from the record. The fixed id and popupDefault stay 0 and are
// ignored.
ParameterRow fromRecord(ParameterKind kind, RecordValue value, Ids id, Names name, Naming naming) {
    ParameterRow row;
    row.kind = kind;
    row.value = value;
    row.idMember = id;
    row.nameMember = name;
    row.naming = naming;
    return row;
}

// The row gets an empty, unlocalised name. declareParameters passes the same panel hue for every
// Custom row.
ParameterRow custom(uint32_t id, FxParameterFlags flags) {
    ParameterRow row = fixed(ParameterKind::Custom, id, "", Naming::Plain);
    row.flags = flags;
    return row;
}
// A fixed popup with a localised name, whose default index is stored in the row.
ParameterRow popup(uint32_t id, std::string name, int32_t defaultValue, Entries entries, FxParameterFlags flags) {
    ParameterRow row = fixed(ParameterKind::Popup, id, std::move(name), Naming::Localised);
    row.popupDefault = defaultValue;
    row.entries = entries;
    row.flags = flags;
    return row;
}
// A record-driven popup with flags 0. Its default index is the record's uint32_t value, read
// through the same pointer that fills value.
ParameterRow popup(std::optional<uint32_t> R::*value, Ids id, Names name, Entries entries) {
    ParameterRow row = fromRecord(ParameterKind::Popup, value, id, name, Naming::Localised);
    row.entries = entries;
    return row;
}
ParameterRow slider(ParameterKind kind, RecordValue value, Ids id, Names name, Naming naming, SliderRange range) {
    ParameterRow row = fromRecord(kind, value, id, name, naming);
    row.range = range;
    return row;
}
// Naming defaults to Plain. In the table only speed overrides this with Localised.
ParameterRow floatSlider(std::optional<double> R::*value, Ids id, Names name, SliderRange range,
                         Naming naming = Naming::Plain) {
    return slider(ParameterKind::FloatSlider, value, id, name, naming, range);
}
ParameterRow colour(std::optional<FxMyColor> R::*value, Ids id, Names name) {
    return fromRecord(ParameterKind::Color, value, id, name, Naming::Plain);
}
ParameterRow groupStart(uint32_t id, std::string name) {
    return fixed(ParameterKind::GroupStart, id, std::move(name), Naming::Localised);
}
// ID 0 and an empty name are never passed on, because declareParameters neither calls rowName for
// a group end nor hands the ID to endParameterSubGroup.
ParameterRow groupEnd() { return fixed(ParameterKind::GroupEnd, 0, "", Naming::Plain); }
ParameterRow button(uint32_t id, std::string name, ButtonAction action) {
    ParameterRow row = fixed(ParameterKind::PushButton, id, std::move(name), Naming::Localised);
    row.action = action;
    return row;
}

// The row's value must hold a member pointer of exactly std::optional<T>, otherwise std::get
// throws std::bad_variant_access. The record member must hold a value, otherwise value() throws
// std::bad_optional_access. So a row's kind must match its member's type.
template <class T>
T recordDefault(const ParameterRow& row, const R& record) {
    return (record.*std::get<std::optional<T> R::*>(row.value)).value();
}

// Builds a new vector on each call, so the entries reflect the engine's and the record's lists at
// declaration time.
std::vector<std::string> entriesOf(Entries entries, const R& record) {
    switch (entries) {
    case Entries::Presets:
        return TestCellBridge::getALLPresets();
    case Entries::Layout:
        // A record without layout names gives the layout popup no entries.
        return record.layout_list_name.value_or(std::vector<std::string>{});
    case Entries::Motions: {
        // Each motion popup gets a list of its own: the static entry, then the motion functions.
        std::vector<std::string> motions{"静态"};
        for (auto& name : TestCellBridge::getAvailableAnimationFunctions()) motions.push_back(std::move(name));
        return motions;
    }
    case Entries::Divider:
        return {kDivider};
    case Entries::None:
        break;
    }
    return {};
}

// Every row in order, subgroup ends included.
const std::vector<ParameterRow>& parameterRows() {
    using K = ParameterKind;
    // Built once on first call and shared afterwards. Rows hold member pointers rather than
    // values, so every declaration reads the record it is given.
    static const std::vector<ParameterRow> rows = {
        custom(99, kPanelFlags),
        popup(600, "预设", 1, Entries::Presets, 0),
        fromRecord(K::String, &R::text, &R::text_ID, &R::text_name, Naming::Localised),
        groupStart(190, "样式"),
        fromRecord(K::FontMenu, &R::fonttype, &R::fonttype_ID, &R::fonttype_name, Naming::Localised),
        slider(K::IntSlider, &R::fontSize, &R::fontSize_ID, &R::fontSize_name, Naming::Plain, {0, 1000, 1, 120, 1}),
        floatSlider(&R::opacity, &R::opacity_ID, &R::opacity_name, {0, 1, 0, 1, 0.01}),
        colour(&R::skinColor, &R::skinColor_ID, &R::skinColor_name),
        floatSlider(&R::letterSpacing, &R::letterSpacing_ID, &R::letterSpacing_name, {0, 1000, 0, 1000, 1}),
        floatSlider(&R::strokeWidth, &R::strokeWidth_ID, &R::strokeWidth_name, {0, 100, 0, 10, 1}),
        colour(&R::strokeColor, &R::strokeColor_ID, &R::strokeColor_name),
        groupEnd(),
        groupStart(191, "布局"),
        popup(&R::layout, &R::layout_ID, &R::layout_name, Entries::Layout),
        popup(&R::posXType, &R::posXType_ID, &R::posXType_name, Entries::Motions),
        floatSlider(&R::posX, &R::posX_ID, &R::posX_name, {0, 1, 0, 1, 0.01}),
        popup(&R::posYType, &R::posYType_ID, &R::posYType_name, Entries::Motions),
        floatSlider(&R::posY, &R::posY_ID, &R::posY_name, {0, 1, 0, 1, 0.01}),
        floatSlider(&R::speed, &R::speed_ID, &R::speed_name, {0, 10, 0, 3, 0.1}, Naming::Localised),
        floatSlider(&R::blobSpacing, &R::blobSpacing_ID, &R::blobSpacing_name, {0, 1000, 0, 1000, 1}),
        popup(&R::fontSizeScaleSwings, &R::fontSizeScaleSwings_ID, &R::fontSizeScaleSwings_name, Entries::Motions),
        floatSlider(&R::fontSizeScale, &R::fontSizeScale_ID, &R::fontSizeScale_name, {0, 100, 0, 10, 0.1}),
        popup(&R::rotationType, &R::rotationType_ID, &R::rotationType_name, Entries::Motions),
        floatSlider(&R::rotation, &R::rotation_ID, &R::rotation_name, {0, 1, 0, 1, 0.01}),
        floatSlider(&R::blobOffsetFactor, &R::blobOffsetFactor_ID, &R::blobOffsetFactor_name, {0, 30, 0, 3, 0.1}),
        groupEnd(),
        popup(300, kDivider, 0, Entries::Divider, kDividerFlags),
        button(503, "检测更新", ButtonAction::CheckForUpdates),
        button(504, "更多插件", ButtonAction::MorePlugIns),
    };
    return rows;
}

// The row's ID and name as the host gets them (a localised name already looked up).
uint32_t rowID(const ParameterRow& row, const FxMyParaameter& record) {
    // A record row whose ID member is empty throws std::bad_optional_access here.
    return row.idMember ? (record.*row.idMember).value() : row.id;
}

std::string rowName(const ParameterRow& row, const FxMyParaameter& record) {
    const std::string name = row.nameMember ? (record.*row.nameMember).value() : row.name;
    // Only the name is localised. A record name goes through the same lookup as a fixed one when
    // the row is Localised.
    return row.naming == Naming::Localised ? NSLocalizedString(name, "") : name;
}

}  // namespace

void declareParameters(FxParameterCreationAPI_v5& create, const FxMyParaameter& record,
                       const ParameterActions& actions) {
    for (const ParameterRow& row : parameterRows()) {
        const uint32_t id = rowID(row, record);
        // A group end's name is never used, so its lookup is skipped.
        const std::string name = row.kind == ParameterKind::GroupEnd ? "" : rowName(row, record);
        const SliderRange& r = row.range;
        switch (row.kind) {
        case ParameterKind::Custom:
            // Hue pi/6 with saturation 0.5 is the panel's default. The name is empty and the flags
            // are kPanelFlags.
            create.addCustomParameterWithName(name, id, HueSaturation::initWithHue(kPanelHue, 0.5), row.flags);
            break;
        case ParameterKind::Popup: {
            // For example, a record posXType of 2 makes 2 the default. The fixed preset popup
            // defaults to 1 and the divider to 0.
            const int32_t defaultValue = row.idMember ? int32_t(recordDefault<uint32_t>(row, record)) : row.popupDefault;
            create.addPopupMenuWithName(name, id, defaultValue, entriesOf(row.entries, record), row.flags);
            break;
        }
        case ParameterKind::String:
            create.addStringParameterWithName(name, id, recordDefault<std::string>(row, record), row.flags);
            break;
        case ParameterKind::FontMenu:
            create.addFontMenuWithName(name, id, recordDefault<std::string>(row, record), row.flags);
            break;
        case ParameterKind::IntSlider:
            // The range fields are doubles and are truncated to int32_t here. The table's int
            // slider uses whole numbers only, so nothing is lost.
            create.addIntSliderWithName(name, id, int32_t(recordDefault<uint32_t>(row, record)),
                                        int32_t(r.parameterMin), int32_t(r.parameterMax), int32_t(r.sliderMin),
                                        int32_t(r.sliderMax), int32_t(r.delta), row.flags);
            break;
        case ParameterKind::FloatSlider:
            create.addFloatSliderWithName(name, id, recordDefault<double>(row, record), r.parameterMin, r.parameterMax,
                                          r.sliderMin, r.sliderMax, r.delta, row.flags);
            break;
        case ParameterKind::Color: {
            // The four components go to the host in red, green, blue, alpha order.
            const FxMyColor c = recordDefault<FxMyColor>(row, record);
            create.addColorParameterWithName(name, id, c.redComponent, c.greenComponent, c.blueComponent,
                                             c.alphaComponent, row.flags);
            break;
        }
        case ParameterKind::GroupStart:
            // Every parameter created until the matching group end falls inside this subgroup.
            create.startParameterSubGroup(name, id, row.flags);
            break;
        case ParameterKind::GroupEnd:
            create.endParameterSubGroup();
            break;
        case ParameterKind::PushButton:
            // Only CheckForUpdates selects checkForUpdates. Every other action, None included,
            // gets morePlugIns.
            create.addPushButtonWithName(name, id,
                                         row.action == ButtonAction::CheckForUpdates ? actions.checkForUpdates
                                                                                     : actions.morePlugIns,
                                         row.flags);
            break;
        }
    }
}
