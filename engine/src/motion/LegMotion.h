// A motion that runs leg after leg from a start value to an end value along an easing curve.
// Seven of the built-in motions are this one loop; their style says where the next leg heads,
// how long a leg lasts and what happens when the speed leaves no leg length at all.
#pragma once

#include <cstdint>

#include "motion/Leg.h"

namespace qw::motion {

class LegMotion {
public:
    enum class WithoutSpeed {
        Pause,  // the evaluation that would begin a leg yields the new start; the next one tries again
        Crawl,  // the leg lasts kCrawlLeg evaluations
    };

    struct Style {
        double start;  // the ends before the first leg
        double end;
        void (*nextLeg)(double& start, double& end);  // moves the ends on when a leg begins
        double (*legEvaluations)();                  // drawn only when the leg can run
        double speedFactor;  // a leg lasts legEvaluations / (speed x speedFactor) evaluations
        WithoutSpeed withoutSpeed;
        double (*ease)(double t);
    };

    LegMotion(const Style& style, double speed);

    // One step; the frame is ignored.
    double operator()(int32_t frame);

private:
    Style style_;
    Leg leg_;
    double start_;
    double end_;
    double speed_;
};

}  // namespace qw::motion
