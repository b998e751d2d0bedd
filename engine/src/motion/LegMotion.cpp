#include "motion/LegMotion.h"

namespace qw::motion {

LegMotion::LegMotion(const Style& style, double speed)
    : style_(style), start_(style.start), end_(style.end), speed_(speed) {}

double LegMotion::operator()(int32_t) {
    if (leg_.over()) {
        style_.nextLeg(start_, end_);
        // A NaN speed fails this test as well and is treated like speed 0.
        const double divisor = speed_ * style_.speedFactor;
        if (divisor > 0) {
            leg_.begin(legLength(style_.legEvaluations(), divisor));
        } else if (style_.withoutSpeed == WithoutSpeed::Pause) {
            return start_;
        } else {
            leg_.begin(kCrawlLeg);
        }
    }
    const double value = start_ + (end_ - start_) * style_.ease(leg_.progress());
    leg_.advance();
    return value;
}

}  // namespace qw::motion
