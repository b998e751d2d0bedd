// The draws of the random motions. They use the process-wide rand(), which the engine never
// seeds; each motion's order of draws is part of its behaviour, so draw nothing more than these.
#pragma once

#include <cstdlib>

namespace qw::motion {

// A random place in [base, base + span].
inline double randomFraction(double base, double span) {
    return std::rand() / 2147483647.0 * span + base;
}

// The evaluations of a random leg at speed factor 1: 30 to 89.
inline int randomLegBase() { return 30 + std::rand() % 60; }

}  // namespace qw::motion
