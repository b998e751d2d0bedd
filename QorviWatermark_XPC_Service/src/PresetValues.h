// The preset popup's two halves: loading a built-in preset into a bridge and reading the
// engine's resulting values back into a record, and writing a record's 19 preset values into
// the host's parameters.
//
//   FxMyParaameter record = FxMyParaameter::defaultParameters();
//   loadPresetAndReadBack(bridge, "上下运动", record);   // also sets the bridge's speed to -1.0
//   writePresetValues(*settingAPI, record, time);
#pragma once

#include <string>

#include "CoreMedia/CMTime.h"
#include "FxMyParaameter.h"

class FxParameterSettingAPI_v6;
class TestCellBridge;

// Applies the preset to the bridge's engine, then reads 19 values into `record` (the speed
// before the bridge's speed becomes -1.0, the rotation as a fraction of a turn, the font size,
// letter spacing, mark spacing and outline width at full size whatever the bridge's render scale).
void loadPresetAndReadBack(TestCellBridge& bridge, const std::string& presetName, FxMyParaameter& record);

// Writes the record's 19 preset values to the parameters its ID members name, in a fixed order
// (the text without a time). The results of the setting calls are not inspected.
void writePresetValues(FxParameterSettingAPI_v6& setting, const FxMyParaameter& record, CMTime time);
