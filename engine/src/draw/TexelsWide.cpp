#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "draw/Texels.h"

namespace qw::draw {

namespace {

bool fitsLane(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

#define QW_AVX2 gnu::target("avx2"), gnu::always_inline

// x * k / 255 per 16-bit lane, rounded, for x and k in 0..255.
[[QW_AVX2]] inline __m256i mulDiv255(__m256i x, __m256i k) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, k), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// a + (b - a) * f / 256 per 16-bit lane, as (a * (256 - f) + b * f) >> 8.
[[QW_AVX2]] inline __m256i lerp(__m256i a, __m256i b, __m256i f) {
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

// The blended words of four pixels whose channels are spread to 16-bit lanes.
[[QW_AVX2]] inline __m256i blend(__m256i p00, __m256i p01, __m256i p10, __m256i p11, __m256i fx, __m256i fy,
                                 __m256i dst, uint32_t alpha, __m256i alphaLanes) {
    __m256i s = lerp(lerp(p00, p10, fy), lerp(p01, p11, fy), fx);
    if (alpha != 255) s = mulDiv255(s, alphaLanes);
    const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    return _mm256_add_epi16(s, mulDiv255(dst, _mm256_sub_epi16(_mm256_set1_epi16(255), sa)));
}

inline long long load64(const int* at) {
    long long word;
    std::memcpy(&word, at, 8);
    return word;
}

// The texel pairs at four of the eight offsets, one per 64-bit lane.
[[QW_AVX2]] inline __m256i pairs(const int* row, const int* offsets, int a, int b, int c, int d) {
    return _mm256_set_epi64x(load64(row + offsets[d]), load64(row + offsets[c]), load64(row + offsets[b]),
                             load64(row + offsets[a]));
}

// The left (even) or right (odd) texels of the pairs of pixels 0, 1 | 4, 5 in `a` and
// 2, 3 | 6, 7 in `b`, in pixel order.
template <int kOrder>
[[QW_AVX2]] inline __m256i pick(__m256i a, __m256i b) {
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), kOrder));
}

// Eight pixels a block: the texel coordinates live in 32-bit lanes and the four taps come in as
// two texel pairs a pixel. Each pixel gets exactly the arithmetic of blendRow(); the branches
// there (no taps, nothing to add, an opaque sample or a clear destination) are the cases where
// the full formula gives the same word, so only the taps outside the level leave a pixel
// untouched.
[[gnu::target("avx2")]] int blendBlocksAvx2(uint32_t* out, int blocks, const Image::Level& level, int64_t fu,
                                            int64_t fv, int64_t du, int64_t dv, uint32_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i none = _mm256_set1_epi32(-1);
    const __m256i lastU = _mm256_set1_epi32(level.width - 1), lastV = _mm256_set1_epi32(level.height - 1);
    const __m256i stride = _mm256_set1_epi32(level.width);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i alphaLanes = _mm256_set1_epi16(static_cast<short>(alpha));
    const auto* texels = reinterpret_cast<const int*>(level.texels.data());
    const int* below = texels + level.width;

    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fu)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(du))));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fv)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(dv))));
    const __m256i stepU = _mm256_set1_epi32(static_cast<int>(du * 8));
    const __m256i stepV = _mm256_set1_epi32(static_cast<int>(dv * 8));

    for (int block = 0; block < blocks; ++block, u = _mm256_add_epi32(u, stepU), v = _mm256_add_epi32(v, stepV)) {
        const __m256i i = _mm256_srai_epi32(u, 16), j = _mm256_srai_epi32(v, 16);
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(i, none), _mm256_cmpgt_epi32(lastU, i)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(j, none), _mm256_cmpgt_epi32(lastV, j)));
        if (_mm256_testz_si256(inside, inside)) continue;
        const __m256i at = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(j, stride), i), inside);
        // Two neighbouring texels in one 64-bit load, above and below: plain loads beat gathers
        // here, by a third of the frame.
        alignas(32) int offsets[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), at);
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, so that one shuffle per tap restores the order.
        const __m256i topA = pairs(texels, offsets, 0, 1, 4, 5), topB = pairs(texels, offsets, 2, 3, 6, 7);
        const __m256i bottomA = pairs(below, offsets, 0, 1, 4, 5), bottomB = pairs(below, offsets, 2, 3, 6, 7);
        const __m256i p00 = _mm256_and_si256(inside, pick<_MM_SHUFFLE(2, 0, 2, 0)>(topA, topB));
        const __m256i p01 = _mm256_and_si256(inside, pick<_MM_SHUFFLE(3, 1, 3, 1)>(topA, topB));
        const __m256i p10 = _mm256_and_si256(inside, pick<_MM_SHUFFLE(2, 0, 2, 0)>(bottomA, bottomB));
        const __m256i p11 = _mm256_and_si256(inside, pick<_MM_SHUFFLE(3, 1, 3, 1)>(bottomA, bottomB));
        const __m256i taps = _mm256_or_si256(_mm256_or_si256(p00, p01), _mm256_or_si256(p10, p11));
        if (_mm256_testz_si256(taps, taps)) continue;

        // Each pixel's fraction in all four of its channel lanes, in the order unpacking gives.
        const __m256i fx32 = _mm256_and_si256(_mm256_srli_epi32(u, 8), byteMask);
        const __m256i fy32 = _mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask);
        const __m256i fx = _mm256_or_si256(fx32, _mm256_slli_epi32(fx32, 16));
        const __m256i fy = _mm256_or_si256(fy32, _mm256_slli_epi32(fy32, 16));

        uint32_t* at8 = out + block * 8;
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at8));
        const __m256i low =
            blend(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p10, zero),
                  _mm256_unpacklo_epi8(p11, zero), _mm256_unpacklo_epi32(fx, fx), _mm256_unpacklo_epi32(fy, fy),
                  _mm256_unpacklo_epi8(dst, zero), alpha, alphaLanes);
        const __m256i high =
            blend(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p10, zero),
                  _mm256_unpackhi_epi8(p11, zero), _mm256_unpackhi_epi32(fx, fx), _mm256_unpackhi_epi32(fy, fy),
                  _mm256_unpackhi_epi8(dst, zero), alpha, alphaLanes);
        const __m256i blended = _mm256_blendv_epi8(dst, _mm256_packus_epi16(low, high), inside);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at8), blended);
    }
    return blocks * 8;
}

#undef QW_AVX2

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace

int blendRowWide(uint32_t* out, int count, const Image::Level& level, int64_t fu, int64_t fv, int64_t du,
                 int64_t dv, uint32_t alpha) {
    const int blocks = count / 8;
    if (blocks == 0 || !hasAvx2()) return 0;
    // A level narrower or lower than two texels has no pixel inside; from two on, the pair loads
    // at offset 0, where the lanes outside read, stay within the texels.
    if (level.width < 2 || level.height < 2) return 0;
    // Every coordinate of the blocks, and the step of a block, must fit a 32-bit lane; the
    // coordinates are linear in the pixel index, so the two ends decide. (With the steps checked
    // first, the products below stay far inside 64 bits.)
    if (!fitsLane(du) || !fitsLane(dv) || !fitsLane(du * 8) || !fitsLane(dv * 8)) return 0;
    const int64_t last = static_cast<int64_t>(blocks) * 8 - 1;
    if (!fitsLane(fu) || !fitsLane(fv) || !fitsLane(fu + du * last) || !fitsLane(fv + dv * last)) return 0;
    // The texel offsets are 32-bit too.
    if (static_cast<int64_t>(level.width) * level.height > std::numeric_limits<int32_t>::max()) return 0;
    return blendBlocksAvx2(out, blocks, level, fu, fv, du, dv, alpha);
}

}  // namespace qw::draw
