// Helpers for tests that look at premultiplied BGRA pixels: channels, ink boxes, runs of ink.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace qw::test {

struct Pixels {
    std::shared_ptr<const std::vector<uint8_t>> kept;  // set when the view owns a copy
    const uint8_t* data;
    int width;
    int height;
    size_t rowBytes;

    const uint8_t* at(int x, int y) const { return data + rowBytes * static_cast<size_t>(y) + static_cast<size_t>(x) * 4; }
    uint8_t b(int x, int y) const { return at(x, y)[0]; }
    uint8_t g(int x, int y) const { return at(x, y)[1]; }
    uint8_t r(int x, int y) const { return at(x, y)[2]; }
    uint8_t a(int x, int y) const { return at(x, y)[3]; }
};

inline Pixels pixelsOf(const std::vector<uint8_t>& bgra, int width, int height) {
    return {nullptr, bgra.data(), width, height, static_cast<size_t>(width) * 4};
}

// A view of a copy, unaffected by later drawing into `bgra`.
inline Pixels copyOf(const std::vector<uint8_t>& bgra, int width, int height) {
    auto kept = std::make_shared<const std::vector<uint8_t>>(bgra);
    const uint8_t* data = kept->data();
    return {std::move(kept), data, width, height, static_cast<size_t>(width) * 4};
}

// Box [x0, x1) x [y0, y1) of pixels whose alpha exceeds `threshold`; empty (x0 >= x1) when none.
struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1; }
};

inline Box inkBox(const Pixels& p, int threshold = 0) {
    Box box{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.a(x, y) > threshold) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

inline int maxAlpha(const Pixels& p) {
    int best = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) best = std::max<int>(best, p.a(x, y));
    return best;
}

// Runs [start, end) of columns that hold ink above `threshold` somewhere in rows [y0, y1).
struct Run {
    int start, end;
};
inline std::vector<Run> columnRuns(const Pixels& p, int y0, int y1, int threshold = 127) {
    std::vector<Run> runs;
    bool inRun = false;
    for (int x = 0; x <= p.width; ++x) {
        bool ink = false;
        for (int y = std::max(0, y0); x < p.width && y < std::min(p.height, y1) && !ink; ++y) ink = p.a(x, y) > threshold;
        if (ink && !inRun) runs.push_back({x, x});
        if (!ink && inRun) runs.back().end = x;
        inRun = ink;
    }
    return runs;
}

// Runs of rows, the same way.
inline std::vector<Run> rowRuns(const Pixels& p, int x0, int x1, int threshold = 127) {
    std::vector<Run> runs;
    bool inRun = false;
    for (int y = 0; y <= p.height; ++y) {
        bool ink = false;
        for (int x = std::max(0, x0); y < p.height && x < std::min(p.width, x1) && !ink; ++x) ink = p.a(x, y) > threshold;
        if (ink && !inRun) runs.push_back({y, y});
        if (!ink && inRun) runs.back().end = y;
        inRun = ink;
    }
    return runs;
}

// True when no colour channel exceeds its pixel's alpha.
inline bool premultiplied(const Pixels& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.r(x, y) > p.a(x, y) || p.g(x, y) > p.a(x, y) || p.b(x, y) > p.a(x, y)) return false;
    return true;
}

}  // namespace qw::test
