// "linearOnce": one linear leg from 0 to 1, then 1 for ever.
#pragma once

#include <cstdint>

#include "motion/Leg.h"

namespace qw::motion {

class LinearOnce {
public:
    explicit LinearOnce(double speed) : speed_(speed) {}

    // One step; the frame is ignored.
    double operator()(int32_t frame);

private:
    bool finished_ = false;
    Leg leg_;
    double start_ = 0;
    double end_ = 1;
    double speed_;
};

}  // namespace qw::motion
