// Easing curves over the progress t of a leg (0 at its start, 1 at its end).
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qw::motion::ease {

inline double linear(double t) { return std::min(1.0, t); }

// Rises from 0 toward 1 along half a cosine wave.
inline double halfCosine(double t) {
    constexpr double pi = std::numbers::pi;
    return (std::sin(std::min(1.0, t) * pi - pi / 2) + 1) * 0.5;
}

// Overshoots: near the end of a leg it swings to about -1, so the value lands beyond the end.
inline double elastic(double t) {
    return std::pow(2.0, (t - 1) * 10) * std::sin(t * 15 * std::numbers::pi * 0.5);
}

// The classic ease-out bounce: four parabolic hops of shrinking height.
inline double bounce(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        const double u = t - 1.5 / d;
        return n * u * u + 0.75;
    }
    if (t < 2.5 / d) {
        const double u = t - 2.25 / d;
        return n * u * u + 0.9375;
    }
    const double u = t - 2.625 / d;
    return n * u * u + 0.984375;
}

inline double expo(double t) { return t == 1 ? 1.0 : 1 - std::pow(2.0, -10 * t); }

}  // namespace qw::motion::ease
