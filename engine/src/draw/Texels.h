// Arithmetic on premultiplied ARGB words, two 8-bit channels per 32-bit lane pair at a time.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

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
    return lerp2(lerp2(p00, p10, fy), lerp2(p01, p11, fy), fx);
}

// One row of samples stepped by (du, dv), times `alpha`, source over `out[0..count)`: the same
// arithmetic as sample(), mul255() and srcOver(), on the four channels of a pixel at once.
[[gnu::always_inline]] static inline void blendRow(uint32_t* out, int count, const Image::Level& level, int64_t fu,
                                                   int64_t fv, int64_t du, int64_t dv, uint32_t alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    const __m128i alphaLanes = _mm_set1_epi16(static_cast<short>(alpha));
    const auto lastU = static_cast<uint64_t>(level.width - 1), lastV = static_cast<uint64_t>(level.height - 1);
    const uint32_t* texels = level.texels.data();
    const int64_t stride = level.width;
    // x * k / 255 per lane, rounded, for x and k in 0..255.
    const auto mulDiv255 = [round](__m128i x, __m128i k) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, k), round);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (int x = 0; x < count; ++x, fu += du, fv += dv) {
        const int64_t i = fu >> 16, j = fv >> 16;
        if (static_cast<uint64_t>(i) >= lastU || static_cast<uint64_t>(j) >= lastV) continue;
        const uint32_t* p = texels + j * stride + i;
        uint64_t top, bottom;  // two neighbouring texels each
        std::memcpy(&top, p, 8);
        std::memcpy(&bottom, p + stride, 8);
        if ((top | bottom) == 0) continue;
        const auto fx = static_cast<short>((fu >> 8) & 0xFF), fy = static_cast<short>((fv >> 8) & 0xFF);
        const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(top)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bottom)), zero);
        // Down the columns (left texel in lanes 0-3, right in 4-7), then across.
        const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<short>(256 - fy))),
                                                       _mm_mullo_epi16(b, _mm_set1_epi16(fy))),
                                         8);
        __m128i s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(static_cast<short>(256 - fx))),
                                                 _mm_mullo_epi16(_mm_srli_si128(v, 8), _mm_set1_epi16(fx))),
                                   8);
        if (alpha != 255) s = mulDiv255(s, alphaLanes);
        const int sa = _mm_extract_epi16(s, 3);
        if (sa == 0 && _mm_cvtsi128_si64(s) == 0) continue;
        if (sa != 255 && out[x] != 0) {
            const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(out[x])), zero);
            s = _mm_add_epi16(s, mulDiv255(d, _mm_set1_epi16(static_cast<short>(255 - sa))));
        }
        out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, zero)));
    }
}

// blendRow() for the leading pixels of the row, eight at a time, on processors with AVX2, to
// the same words: returns how many it blended (a multiple of eight; 0 without AVX2 or when the
// row's texel coordinates would not fit 32 bits). The caller blends the rest with blendRow().
int blendRowWide(uint32_t* out, int count, const Image::Level& level, int64_t fu, int64_t fv, int64_t du, int64_t dv,
                 uint32_t alpha);

}  // namespace qw::draw
