// Arithmetic on premultiplied ARGB words, two 8-bit channels per 32-bit lane pair at a time.
#pragma once

#include <cstdint>

#include "draw/Image.h"

namespace qw::draw {

// a + (b - a) * f / 256 per channel, f in 0..256.
[[gnu::always_inline]] static inline uint32_t lerp2(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    const uint32_t ag = (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

// c * k / 255 per channel, rounded to nearest, k in 0..255.
[[gnu::always_inline]] static inline uint32_t mul255(uint32_t c, uint32_t k) {
    uint32_t rb = (c & 0xFF00FFu) * k + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    uint32_t ag = ((c >> 8) & 0xFF00FFu) * k + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Source over destination; every channel stays at or below the result's alpha.
[[gnu::always_inline]] static inline uint32_t srcOver(uint32_t src, uint32_t dst) {
    const uint32_t sa = src >> 24;
    if (sa == 255 || dst == 0) return src;
    return src + mul255(dst, 255 - sa);
}

// Bilinear sample at 16.16 fixed-point texel coordinates (texel centres at whole numbers);
// transparent where the four taps are not all inside the level.
[[gnu::always_inline]] static inline uint32_t sample(const Image::Level& level, int64_t fu, int64_t fv) {
    const int64_t i = fu >> 16, j = fv >> 16;
    if (static_cast<uint64_t>(i) >= static_cast<uint64_t>(level.width - 1) ||
        static_cast<uint64_t>(j) >= static_cast<uint64_t>(level.height - 1))
        return 0;
    const uint32_t* p = level.texels.data() + j * level.width + i;
    const uint32_t p00 = p[0], p01 = p[1], p10 = p[level.width], p11 = p[level.width + 1];
    if ((p00 | p01 | p10 | p11) == 0) return 0;
    const auto fx = static_cast<uint32_t>((fu >> 8) & 0xFF), fy = static_cast<uint32_t>((fv >> 8) & 0xFF);
    return lerp2(lerp2(p00, p01, fx), lerp2(p10, p11, fx), fy);
}

// One row of samples stepped by (du, dv), times `alpha`, source over `out[0..count)`.
[[gnu::always_inline]] static inline void blendRow(uint32_t* out, int count, const Image::Level& level, int64_t fu, int64_t fv, int64_t du,
                     int64_t dv, uint32_t alpha) {
    if (alpha == 255) {
        for (int x = 0; x < count; ++x, fu += du, fv += dv)
            if (const uint32_t s = sample(level, fu, fv)) out[x] = srcOver(s, out[x]);
    } else {
        for (int x = 0; x < count; ++x, fu += du, fv += dv)
            if (const uint32_t s = sample(level, fu, fv)) out[x] = srcOver(mul255(s, alpha), out[x]);
    }
}

}  // namespace qw::draw
