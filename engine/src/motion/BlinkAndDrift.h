// "blinkAndDrift": drifts at a constant step toward a random goal; on arrival it jumps to a new
// random place and sets out toward a new random goal.
#pragma once

#include <cstdint>

namespace qw::motion {

class BlinkAndDrift {
public:
    explicit BlinkAndDrift(double speed) : speed_(speed) {}

    // One step; the frame is ignored.
    double operator()(int32_t frame);

private:
    double current_ = 0.5;
    double goal_ = 0.5;
    double step_ = 0;
    double speed_;
};

}  // namespace qw::motion
