// A custom parameter's value as the host keeps it: the host stores it, and when the parameter
// is animated asks the value for the values between two keyframes.
#pragma once

#include <memory>

class FxCustomParameterInterpolation_v2 {
public:
    virtual ~FxCustomParameterInterpolation_v2() = default;

    // A new value between this one (weight 0) and `rightValue` (weight 1); both stay unchanged.
    virtual std::shared_ptr<FxCustomParameterInterpolation_v2> interpolateBetween(
        const FxCustomParameterInterpolation_v2& rightValue, float weight) const = 0;
};
