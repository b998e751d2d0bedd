/*
 * Turns a parameter list into indented text lines under an "inspector:" heading, one line per
 * parameter with its id, name and current value. inspectorLines walks the list in order and keeps
 * a map from each subgroup's id to its depth, so a parameter tagged with a group indents one step
 * further than that group. Custom parameters are shown through the texts of a view made by the
 * optional view host. All other kinds go through shown, which formats a value by its kind.
 */
#include "FxHost/Inspector.h"

#include <cstdio>
#include <map>

#include "FxPlug/FxCustomParameterViewHost_v2.h"
#include "FxHost/ViewTexts.h"

namespace {

// Six significant digits: 0.25 prints as "0.25", 1234567 as "1.23457e+06".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string shown(const FxHostParameter& parameter, const FxHostValue& value) {
    switch (parameter.kind) {
    case FxParameterKind::Popup: {
        const int32_t index = std::get<int32_t>(value);
        // An index outside the entries prints "?" but keeps the count; index 1 of three entries
        // prints the second entry and "(2 of 3)".
        const bool inList = index >= 0 && size_t(index) < parameter.entries.size();
        return (inList ? parameter.entries[size_t(index)] : std::string("?")) + " (" + std::to_string(index + 1) +
               " of " + std::to_string(parameter.entries.size()) + ")";
    }
    case FxParameterKind::IntSlider:
        return std::to_string(std::get<int32_t>(value));
    case FxParameterKind::FloatSlider:
        return number(std::get<double>(value));
    case FxParameterKind::String:
        return "\"" + std::get<std::string>(value) + "\"";
    case FxParameterKind::FontMenu:
        return std::get<std::string>(value);
    case FxParameterKind::Color: {
        const auto& c = std::get<FxHostColor>(value);
        return "red " + number(c.red) + ", green " + number(c.green) + ", blue " + number(c.blue) + ", alpha " +
               number(c.alpha);
    }
    case FxParameterKind::PushButton:
        return "[button]";
    // inspectorLines handles these two kinds itself and never passes them here; they give the
    // empty text.
    case FxParameterKind::Custom:
    case FxParameterKind::SubGroup:
        break;
    }
    return "";
}

}  // namespace

std::vector<std::string> inspectorLines(const std::vector<FxHostParameter>& parameters,
                                        FxCustomParameterViewHost_v2* views) {
    std::vector<std::string> lines{"inspector:"};
    std::map<uint32_t, size_t> depthOfGroup;
    for (const FxHostParameter& parameter : parameters) {
        // A group not met before its member counts as depth 0 through the map's default, so the
        // member gets depth 1. Each depth step is two spaces.
        const size_t depth = parameter.group ? depthOfGroup[*parameter.group] + 1 : 1;
        const std::string indent(depth * 2, ' ');
        const std::string label = indent + "[" + std::to_string(parameter.id) + "] " + parameter.name;
        if (parameter.kind == FxParameterKind::SubGroup) {
            depthOfGroup[parameter.id] = depth;
            lines.push_back(label + ":");
            continue;
        }
        if (parameter.kind == FxParameterKind::Custom) {
            // Without a view host, or when it makes no view, the line reads "custom value";
            // otherwise it shows the view's texts joined by " | ".
            const auto view = views ? views->createViewForParameterID(parameter.id) : nullptr;
            std::string texts;
            for (const std::string& text : view ? viewTexts(*view) : std::vector<std::string>{})
                texts += (texts.empty() ? "" : " | ") + text;
            lines.push_back(label + ": " + (view ? "view: " + texts : "custom value"));
            continue;
        }
        // A keyframed parameter shows its earliest keyframe's value, marked "(keyframed)".
        const FxHostValue value = parameter.keyframes.empty() ? parameter.value : parameter.keyframes.begin()->second;
        lines.push_back(label + ": " + shown(parameter, value) + (parameter.keyframes.empty() ? "" : " (keyframed)"));
    }
    return lines;
}
