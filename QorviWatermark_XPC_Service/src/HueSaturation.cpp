/*
 * Makes, archives, copies, compares and blends hue-and-saturation values held in shared pointers.
 * copyWithZone and interpolateBetween both build their results through initWithHue, so each result
 * is a new, independent value.
 */
#include "HueSaturation.h"

#include <cmath>

namespace {

// The double nearest to 2 pi.
constexpr double kFullTurn = 6.283185307179586;

}  // namespace

std::shared_ptr<HueSaturation> HueSaturation::initWithHue(double hue, double saturation) {
    auto value = std::make_shared<HueSaturation>();
    value->setHue(hue);
    value->setSaturation(saturation);
    return value;
}

std::shared_ptr<HueSaturation> HueSaturation::initWithCoder(const NSCoder& coder) {
    auto value = std::make_shared<HueSaturation>();
    // The keys match those encodeWithCoder writes, so an archive reads back the same two doubles.
    value->hue_ = coder.decodeDoubleForKey("Hue");
    value->saturation_ = coder.decodeDoubleForKey("Saturation");
    return value;
}

void HueSaturation::encodeWithCoder(NSCoder& coder) const {
    coder.encodeDouble(hue_, "Hue");
    coder.encodeDouble(saturation_, "Saturation");
}

std::shared_ptr<HueSaturation> HueSaturation::copyWithZone() const { return initWithHue(hue_, saturation_); }

bool HueSaturation::isEqual(const FxCustomParameterInterpolation_v2& other) const {
    const auto* value = dynamic_cast<const HueSaturation*>(&other);
    return value && hue_ == value->hue() && saturation_ == value->saturation();
}

std::shared_ptr<FxCustomParameterInterpolation_v2> HueSaturation::interpolateBetween(
    const FxCustomParameterInterpolation_v2& rightValue, float weight) const {
    const auto* b = dynamic_cast<const HueSaturation*>(&rightValue);
    if (!b) return nullptr;
    const double w = weight;
    // fmod keeps the sign of its first argument, so a blend below zero stays negative. From hue 1
    // to hue -3 at weight 0.5 gives -1, not 2 pi - 1; only values past 2 pi wrap.
    const double hue = std::fmod((b->hue() - hue_) * w + hue_, kFullTurn);
    // Saturation is neither wrapped nor clamped, so a weight outside 0 to 1 can take it beyond
    // both ends.
    const double saturation = (b->saturation() - saturation_) * w + saturation_;
    return initWithHue(hue, saturation);
}
