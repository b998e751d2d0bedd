// The host API through which a principal reads its parameters' values at a time. Each call
// writes through its out-arguments and answers true; for an unknown parameter or one of
// another kind it writes nothing and answers false.
//
//   auto get = apiManager->apiForProtocol<FxParameterRetrievalAPI_v6>();
//   double opacity = 0;
//   get->getFloatValue(&opacity, 1002, time);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CoreMedia/CMTime.h"
#include "FxPlug/PROAPIAccessing.h"

class FxParameterRetrievalAPI_v6 : public FxHostAPI {
public:
    static constexpr std::string_view protocolName = "FxParameterRetrievalAPI_v6";

    // A string parameter has one value for the whole clip: no time.
    virtual bool getStringParameterValue(std::string* value, uint32_t parameterID) = 0;
    // Integer sliders and popups (a popup's value is its entry index).
    virtual bool getIntValue(int32_t* value, uint32_t parameterID, CMTime time) = 0;
    virtual bool getFloatValue(double* value, uint32_t parameterID, CMTime time) = 0;
    // Components the host does not know stay as the caller set them.
    virtual bool getRedValue(double* red, double* green, double* blue, double* alpha, uint32_t parameterID,
                             CMTime time) = 0;
    // The chosen font's name; nothing when the host has none to give.
    virtual bool getFontName(std::optional<std::string>* fontName, uint32_t parameterID, CMTime time) = 0;
};
