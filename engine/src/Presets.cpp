#include "Presets.h"

// Placeholder: the preset table is being built.
const std::vector<Presets::Preset>& Presets::allPresets() {
    static const std::vector<Preset> table;
    return table;
}
std::string Presets::getPresetJson(const std::string&) { return "{}"; }
std::vector<std::string> LibQorvilineWatermark::getALLPresets_name() { return {}; }
