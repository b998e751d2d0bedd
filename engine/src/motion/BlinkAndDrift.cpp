/*
 * Each call moves the value speed x 0.005 toward the goal, landing exactly on it once the goal is
 * closer than a step.
 */
#include "motion/BlinkAndDrift.h"

#include <cmath>

#include "motion/Random.h"

namespace qw::motion {

double BlinkAndDrift::operator()(int32_t) {
    // Both start at 0.5, so the first call draws.
    if (std::abs(current_ - goal_) < 0.001) {
        current_ = randomFraction(0.1, 0.8);
        goal_ = randomFraction(0.1, 0.8);
        step_ = speed_ * 0.005;
    }
    const double d = goal_ - current_;
    if (step_ < std::abs(d)) {
        current_ = d > 0 ? current_ + step_ : current_ - step_;
    } else {
        current_ += d;
    }
    return current_;
}

}  // namespace qw::motion
