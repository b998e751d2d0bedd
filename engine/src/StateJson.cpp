#include "LibQorvilineWatermark.h"
#include "Presets.h"

// Placeholder: the state document is being built.
std::string LibQorvilineWatermark::toJsonString() const { return "{}"; }
void LibQorvilineWatermark::fromJsonString(const std::string&, LibQorvilineWatermark&) {}
void LibQorvilineWatermark::fromJsonString_Presets_name(const std::string&, LibQorvilineWatermark&) {}
void to_json(nlohmann::json&, const WatermarkColor&) {}
void from_json(const nlohmann::json&, WatermarkColor&) {}
void to_json(nlohmann::json&, const AnimationTrack&) {}
void from_json(const nlohmann::json&, AnimationTrack&) {}
void to_json(nlohmann::json&, const AnimationSet&) {}
void from_json(const nlohmann::json&, AnimationSet&) {}
