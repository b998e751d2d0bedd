#include "motion/LinearOnce.h"

namespace qw::motion {

double LinearOnce::operator()(int32_t) {
    if (finished_) return 1;
    // Every leg that begins has a length, so a leg of none means the first evaluation.
    if (leg_.length == 0) {
        start_ = 0;
        end_ = 1;
        const double divisor = speed_ * 2;
        leg_.begin(divisor > 0 ? legLength(60, divisor) : kCrawlLeg);
    }
    double t = leg_.progress();
    if (t >= 1) {
        finished_ = true;
        t = 1;
    }
    const double value = start_ + (end_ - start_) * t;
    leg_.advance();
    return value;
}

}  // namespace qw::motion
