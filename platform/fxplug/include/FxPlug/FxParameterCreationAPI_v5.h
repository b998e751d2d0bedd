// The host API through which a principal declares its parameters, in the order the inspector
// shows them. Subgroups nest: every parameter created between startParameterSubGroup and the
// matching endParameterSubGroup belongs to that subgroup.
//
//   auto create = apiManager->apiForProtocol<FxParameterCreationAPI_v5>();
//   create->startParameterSubGroup("样式", 190, 0);
//   create->addFloatSliderWithName("透明度", 1002, 0.25, 0, 1, 0, 1, 0.01, 0);
//   create->endParameterSubGroup();
//
// The results say whether the host took the parameter (a duplicate ID or an unbalanced
// subgroup is refused).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FxPlug/FxCustomParameterInterpolation_v2.h"
#include "FxPlug/FxParameterFlags.h"
#include "FxPlug/PROAPIAccessing.h"

class FxParameterCreationAPI_v5 : public FxHostAPI {
public:
    static constexpr std::string_view protocolName = "FxParameterCreationAPI_v5";

    // A custom parameter whose value the host stores but does not understand; its view comes
    // from the principal's FxCustomParameterViewHost_v2.
    virtual bool addCustomParameterWithName(const std::string& name, uint32_t parameterID,
                                            std::shared_ptr<const FxCustomParameterInterpolation_v2> defaultValue,
                                            FxParameterFlags flags) = 0;
    // `defaultValue` is an index into `menuEntries`.
    virtual bool addPopupMenuWithName(const std::string& name, uint32_t parameterID, int32_t defaultValue,
                                      const std::vector<std::string>& menuEntries, FxParameterFlags flags) = 0;
    virtual bool addStringParameterWithName(const std::string& name, uint32_t parameterID,
                                            const std::string& defaultValue, FxParameterFlags flags) = 0;
    virtual bool addFontMenuWithName(const std::string& name, uint32_t parameterID, const std::string& fontName,
                                     FxParameterFlags flags) = 0;
    virtual bool addIntSliderWithName(const std::string& name, uint32_t parameterID, int32_t defaultValue,
                                      int32_t parameterMin, int32_t parameterMax, int32_t sliderMin,
                                      int32_t sliderMax, int32_t delta, FxParameterFlags flags) = 0;
    virtual bool addFloatSliderWithName(const std::string& name, uint32_t parameterID, double defaultValue,
                                        double parameterMin, double parameterMax, double sliderMin,
                                        double sliderMax, double delta, FxParameterFlags flags) = 0;
    virtual bool addColorParameterWithName(const std::string& name, uint32_t parameterID, double defaultRed,
                                           double defaultGreen, double defaultBlue, double defaultAlpha,
                                           FxParameterFlags flags) = 0;
    virtual bool startParameterSubGroup(const std::string& name, uint32_t parameterID, FxParameterFlags flags) = 0;
    virtual bool endParameterSubGroup() = 0;
    // `selector` is the principal's action; the host invokes it when the button is pressed, so it
    // must stay valid as long as the principal lives.
    virtual bool addPushButtonWithName(const std::string& name, uint32_t parameterID,
                                       std::function<void()> selector, FxParameterFlags flags) = 0;
};
