// The value of custom parameter 99: a hue (radians) and a saturation. The host stores, copies,
// compares, archives and interpolates it; nothing of the watermark depends on it.
//
//   auto value = HueSaturation::initWithHue(0.5, 0.5);
//   NSKeyedArchiver archiver;
//   value->encodeWithCoder(archiver);                           // "Hue", then "Saturation"
//   auto between = value->interpolateBetween(*other, 0.5f);
#pragma once

#include "Foundation/NSKeyedArchiver.h"
#include "FxPlug/FxCustomParameterInterpolation_v2.h"

#include <memory>

class HueSaturation : public FxCustomParameterInterpolation_v2 {
public:
    static std::shared_ptr<HueSaturation> initWithHue(double hue, double saturation);
    // hue from "Hue" and saturation from "Saturation"; a missing entry reads as 0.0.
    static std::shared_ptr<HueSaturation> initWithCoder(const NSCoder& coder);
    static bool supportsSecureCoding() { return true; }

    double hue() const { return hue_; }
    void setHue(double hue) { hue_ = hue; }
    double saturation() const { return saturation_; }
    void setSaturation(double saturation) { saturation_ = saturation; }

    void encodeWithCoder(NSCoder& coder) const;
    std::shared_ptr<HueSaturation> copyWithZone() const;
    // Both numbers compare equal (a NaN never does; 0.0 equals -0.0). A value of another class
    // is never equal.
    bool isEqual(const FxCustomParameterInterpolation_v2& other) const;

    // hue = fmod((b.hue - a.hue) * w + a.hue, 2 pi), saturation = (b.sat - a.sat) * w + a.sat,
    // with w widened to double. Nothing when `rightValue` is not a HueSaturation.
    std::shared_ptr<FxCustomParameterInterpolation_v2> interpolateBetween(
        const FxCustomParameterInterpolation_v2& rightValue, float weight) const override;

private:
    double hue_ = 0.0;
    double saturation_ = 0.0;
};
