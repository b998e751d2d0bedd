// The six built-in presets. Each row says what the preset sets; its JSON text is the state
// document written from that row, so loading a preset is reading a state document.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "AnimationTrack.h"
#include "LibQorvilineWatermark.h"
#include "Presets.h"

using nlohmann::json;

namespace {

struct Motion {
    const char* function;
    double speed;
};

// A track is set either to a static value or to a motion.
using TrackSetting = std::variant<double, Motion>;

struct PresetRow {
    const char* name;
    std::optional<const char*> text;
    int32_t layout;
    double opacity;
    TrackSetting posX;
    TrackSetting posY;
};

const PresetRow kPresetRows[] = {
    {"随意飘动", std::nullopt, 0, 0.28, Motion{"randX", 0.05}, Motion{"randomDrift", 0.05}},
    {"飘动", std::nullopt, 0, 0.28, Motion{"randX", 0.01}, Motion{"randX", 0.01}},
    {"跳动水印", std::nullopt, 0, 0.28, Motion{"blinkAndDrift", 0.5}, Motion{"blinkAndDrift", 0.5}},
    {"左右运动", std::nullopt, 0, 0.28, Motion{"linearLoop", 0.5}, 0.5},
    {"上下运动", std::nullopt, 0, 0.28, 0.5, Motion{"linearLoop", 0.5}},
    {"动态全屏", "动态全屏水印", 2, 0.28, Motion{"bounceLoop", 0.5}, Motion{"blinkAndDrift", 0.5}},
};

// A static value is written as the engine writes any static track (all five members); a motion
// only names itself and its speed, leaving interpolation and keyframes to the reader's defaults.
json trackJson(const TrackSetting& setting) {
    if (const auto* motion = std::get_if<Motion>(&setting)) {
        json track = json::object();
        track["isfunction"] = true;
        track["funcName"] = motion->function;
        track["funcParams"] = json::object({{"speed", motion->speed}});
        return track;
    }
    AnimationTrack staticTrack;
    staticTrack.keyframes[-1] = std::get<double>(setting);
    return staticTrack;
}

Presets::Preset presetFromRow(const PresetRow& row) {
    json doc = json::object();
    if (row.text) {
        doc["text"] = *row.text;
    }
    doc["layout"] = row.layout;
    doc["animSet"] = json::object({
        {"opacity", trackJson(row.opacity)},
        {"posX", trackJson(row.posX)},
        {"posY", trackJson(row.posY)},
    });
    return {row.name, doc.dump(4)};
}

}  // namespace

const std::vector<Presets::Preset>& Presets::allPresets() {
    // A function-local static: built once, and the language guards its first use across threads.
    static const std::vector<Preset> table = [] {
        std::vector<Preset> presets;
        for (const PresetRow& row : kPresetRows) {
            presets.push_back(presetFromRow(row));
        }
        return presets;
    }();
    return table;
}

std::string Presets::getPresetJson(const std::string& name) {
    for (const Preset& preset : allPresets()) {
        if (preset.name == name) {
            return preset.json;
        }
    }
    return "{}";
}

std::vector<std::string> LibQorvilineWatermark::getALLPresets_name() {
    std::vector<std::string> names;
    for (const Presets::Preset& preset : Presets::allPresets()) {
        names.push_back(preset.name);
    }
    return names;
}
