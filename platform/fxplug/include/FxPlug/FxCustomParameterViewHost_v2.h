// Adopted by a principal that has custom parameters: the host asks it for the view that shows
// such a parameter in the inspector, and owns the view from then on.
#pragma once

#include <cstdint>
#include <memory>

class NSView;

class FxCustomParameterViewHost_v2 {
public:
    virtual ~FxCustomParameterViewHost_v2() = default;

    // The view for `parameterID`, or nothing for a parameter without one.
    virtual std::shared_ptr<NSView> createViewForParameterID(uint32_t parameterID) = 0;
};
