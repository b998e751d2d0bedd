// The host API through which a principal writes its parameters' values. A value set at a time
// lands in the keyframe at that time when the parameter is animated, otherwise it replaces the
// parameter's one value. Each call answers false for an unknown parameter or one of another kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CoreMedia/CMTime.h"
#include "FxPlug/PROAPIAccessing.h"

class FxParameterSettingAPI_v6 : public FxHostAPI {
public:
    static constexpr std::string_view protocolName = "FxParameterSettingAPI_v6";

    virtual bool setStringParameterValue(const std::string& value, uint32_t parameterID) = 0;
    virtual bool setIntValue(int32_t value, uint32_t parameterID, CMTime time) = 0;
    virtual bool setFloatValue(double value, uint32_t parameterID, CMTime time) = 0;
    virtual bool setRedValue(double red, double green, double blue, double alpha, uint32_t parameterID,
                             CMTime time) = 0;
};
