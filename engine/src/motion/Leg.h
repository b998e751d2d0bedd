// Progress through one leg of a motion, counted in evaluations (never in frames).
#pragma once

#include <cstdint>
#include <limits>

#include "IntegerConversion.h"

namespace qw::motion {

// A leg so long that the motion all but stands still; used where a speed leaves no other length.
inline constexpr int32_t kCrawlLeg = 999999;

// Evaluations in a leg: `evaluations / divisor`, truncated. `divisor` must be positive. A tiny
// divisor (a speed below about 3e-8) saturates at INT32_MAX rather than overflowing the count.
inline int32_t legLength(double evaluations, double divisor) {
    return saturatingInt32(evaluations / divisor);
}

struct Leg {
    int32_t counter = 0;
    int32_t length = 0;

    // Also true before the first leg has begun.
    bool over() const { return counter >= length; }
    void begin(int32_t evaluations) {
        length = evaluations;
        counter = 0;
    }
    // The part of the leg behind us, before this evaluation's step; 0 for a leg of no length.
    double progress() const { return length > 0 ? static_cast<double>(counter) / length : 0.0; }
    // A one-shot motion takes one step past its leg's end; with a leg of INT32_MAX that step
    // must not overflow.
    void advance() {
        if (counter < std::numeric_limits<int32_t>::max()) ++counter;
    }
};

}  // namespace qw::motion
