// A motion for tests: counts its evaluations (1, 2, 3, ...), so a test can see how often a
// track was evaluated.
#pragma once

#include "AnimationTrack.h"

inline MotionFunction countingMotion() {
    return [n = 0.0](int32_t) mutable { return n += 1; };
}
