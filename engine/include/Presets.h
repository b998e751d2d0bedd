// The six built-in presets and the JSON converters of the engine's state document.
//
//   LibQorvilineWatermark engine;
//   LibQorvilineWatermark::fromJsonString(Presets::getPresetJson("跳动水印"), engine);
//   std::string state = engine.toJsonString();          // keys in ascending byte order
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AnimationTrack.h"
#include "LibQorvilineWatermark.h"

namespace Presets {

struct Preset {
    std::string name;
    std::string json;
};

// The table of built-in presets, built once (safe on concurrent first use), never changed.
const std::vector<Preset>& allPresets();
// The JSON text of the first preset named `name`, or "{}" when there is none.
std::string getPresetJson(const std::string& name);

}  // namespace Presets

void to_json(nlohmann::json& j, const WatermarkColor& color);
void from_json(const nlohmann::json& j, WatermarkColor& color);
void to_json(nlohmann::json& j, const AnimationTrack& track);
void from_json(const nlohmann::json& j, AnimationTrack& track);
void to_json(nlohmann::json& j, const AnimationSet& set);
void from_json(const nlohmann::json& j, AnimationSet& set);
