#include "FxHost/SurfacePicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define QW_SURFACE_PICTURE_AVX2 1
#endif

#include "SurfaceRows.h"

namespace {

using surface_rows::formatOf;
using surface_rows::rowOf;

// Converts `width` pixels of one surface row into 8-bit straight R, G, B, A.
using RowConversion = void (*)(const uint8_t* in, uint8_t* out, size_t width);

// 8-bit premultiplied B, G, R, A to straight R, G, B, A: the frames of the common format go
// byte by byte; an opaque pixel is only reordered.
void straightRowFromBgra(const uint8_t* in, uint8_t* out, size_t width) {
    for (size_t x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned alpha = in[3];
        if (alpha == 255 || alpha == 0) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        } else {
            // c / a in 0..1, rounded to the nearest step, as the float formats do.
            const auto divide = [alpha](unsigned c) { return uint8_t(std::min(255u, (c * 510 + alpha) / (2 * alpha))); };
            out[0] = divide(in[2]);
            out[1] = divide(in[1]);
            out[2] = divide(in[0]);
        }
        out[3] = uint8_t(alpha);
    }
}

// The float formats: each colour channel is divided by alpha clamped to 0..1 (by 1 when that is
// not above 0, NaN included), then clamped to 0..1, times 255 and rounded half away from zero;
// alpha itself is only clamped and scaled. The vector code below does exactly these float
// operations, four channels at once, so that its bytes are those of the plain code.
#if defined(__SSE2__)

// Half floats (in the low 16 bits of each lane) as floats, exactly and without touching
// subnormal floats, whose arithmetic is slow on some processors and flushed under some modes.
inline __m128 floatsOfHalves(__m128i halves) {
    const __m128i magnitude = _mm_slli_epi32(_mm_and_si128(halves, _mm_set1_epi32(0x7fff)), 13);
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(halves, _mm_set1_epi32(0x8000)), 16);
    // Normal halves move their exponent from bias 15 to bias 127; infinities and NaN take the
    // float's all-ones exponent with their mantissa; subnormal halves are mantissa x 2^-24.
    const __m128i normal = _mm_add_epi32(magnitude, _mm_set1_epi32((127 - 15) << 23));
    const __m128i special = _mm_or_si128(magnitude, _mm_set1_epi32(0x7f800000));
    const __m128 small = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(halves, _mm_set1_epi32(0x3ff))),
                                    _mm_set1_ps(5.9604644775390625e-8f));  // 2^-24
    const __m128i isSpecial = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32((0x7c00 << 13) - 1));
    const __m128i isSmall = _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x0400 << 13));
    __m128i bits = _mm_or_si128(_mm_and_si128(isSpecial, special), _mm_andnot_si128(isSpecial, normal));
    bits = _mm_or_si128(_mm_and_si128(isSmall, _mm_castps_si128(small)), _mm_andnot_si128(isSmall, bits));
    return _mm_castsi128_ps(_mm_or_si128(bits, sign));
}

// One pixel's r, g, b, a as four bytes' values in 32-bit lanes.
inline __m128i straightPixel(__m128 colour) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 colourLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 alpha = _mm_shuffle_ps(colour, colour, _MM_SHUFFLE(3, 3, 3, 3));
    // Ordered compare: false for NaN, which divides by 1 as the plain code does.
    const __m128 divides = _mm_and_ps(_mm_cmpgt_ps(alpha, zero), colourLanes);
    const __m128 divisor = _mm_or_ps(_mm_and_ps(divides, _mm_min_ps(alpha, one)), _mm_andnot_ps(divides, one));
    // max gives its second operand, 0, for NaN: the byte that NaN has always given.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(_mm_div_ps(colour, divisor), zero), one);
    const __m128 scaled = _mm_mul_ps(clamped, _mm_set1_ps(255.0f));
    // Half away from zero for values 0 to 255: the fraction below is exact.
    const __m128i whole = _mm_cvttps_epi32(scaled);
    const __m128 fraction = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
    return _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
}

inline void storeFour(uint8_t* out, __m128i p0, __m128i p1, __m128i p2, __m128i p3) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
}

inline void storeOne(uint8_t* out, __m128i p) {
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, p), _mm_setzero_si128()));
    std::memcpy(out, &bytes, sizeof bytes);
}

inline __m128 loadHalfPixel(const uint8_t* in) {
    return floatsOfHalves(
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), _mm_setzero_si128()));
}

void straightRowFromHalf(const uint8_t* in, uint8_t* out, size_t width) {
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 4 <= width; x += 4, in += 32, out += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        storeFour(out, straightPixel(floatsOfHalves(_mm_unpacklo_epi16(first, zero))),
                  straightPixel(floatsOfHalves(_mm_unpackhi_epi16(first, zero))),
                  straightPixel(floatsOfHalves(_mm_unpacklo_epi16(second, zero))),
                  straightPixel(floatsOfHalves(_mm_unpackhi_epi16(second, zero))));
    }
    for (; x < width; ++x, in += 8, out += 4) storeOne(out, straightPixel(loadHalfPixel(in)));
}

void straightRowFromFloat(const uint8_t* in, uint8_t* out, size_t width) {
    const auto load = [](const uint8_t* pixel) { return _mm_loadu_ps(reinterpret_cast<const float*>(pixel)); };
    size_t x = 0;
    for (; x + 4 <= width; x += 4, in += 64, out += 16)
        storeFour(out, straightPixel(load(in)), straightPixel(load(in + 16)), straightPixel(load(in + 32)),
                  straightPixel(load(in + 48)));
    for (; x < width; ++x, in += 16, out += 4) storeOne(out, straightPixel(load(in)));
}

#if QW_SURFACE_PICTURE_AVX2

// The same for two pixels at once, on processors with AVX2 and the half-float conversion F16C
// (which converts every half exactly; it only quiets NaN, and NaN gives 0 all the same).
#define QW_AVX2 __attribute__((target("avx2,f16c")))

QW_AVX2 inline __m256i straightPixelPair(__m256 colour) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 colourLanes = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
    const __m256 alpha = _mm256_permute_ps(colour, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 divides = _mm256_and_ps(_mm256_cmp_ps(alpha, zero, _CMP_GT_OQ), colourLanes);
    const __m256 divisor = _mm256_blendv_ps(one, _mm256_min_ps(alpha, one), divides);
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(colour, divisor), zero), one);
    const __m256 scaled = _mm256_mul_ps(clamped, _mm256_set1_ps(255.0f));
    const __m256i whole = _mm256_cvttps_epi32(scaled);
    const __m256 fraction = _mm256_sub_ps(scaled, _mm256_cvtepi32_ps(whole));
    return _mm256_sub_epi32(whole, _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// Eight pixels, given as pairs 0 1, 2 3, 4 5, 6 7: the packs work within each 128-bit half,
// which leaves the pixels in the order 0 2 4 6 1 3 5 7.
QW_AVX2 inline void storeEight(uint8_t* out, __m256i p01, __m256i p23, __m256i p45, __m256i p67) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(p01, p23), _mm256_packs_epi32(p45, p67));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

QW_AVX2 inline __m256i halfPair(const uint8_t* pixels) {
    return straightPixelPair(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels))));
}

QW_AVX2 inline __m256i floatPair(const uint8_t* pixels) {
    return straightPixelPair(_mm256_loadu_ps(reinterpret_cast<const float*>(pixels)));
}

// Eight pixels a step, of `kPixelBytes` each, read two at a time by `pair`; the last few pixels
// go the baseline way (`tail`), whose instructions pay a penalty while the upper halves of the
// vector registers are in use (the compiler does not always clear them here).
template <size_t kPixelBytes, __m256i (*pair)(const uint8_t*), void (*tail)(const uint8_t*, uint8_t*, size_t)>
QW_AVX2 void straightRowAvx2(const uint8_t* in, uint8_t* out, size_t width) {
    size_t x = 0;
    for (; x + 8 <= width; x += 8, in += 8 * kPixelBytes, out += 32)
        storeEight(out, pair(in), pair(in + 2 * kPixelBytes), pair(in + 4 * kPixelBytes), pair(in + 6 * kPixelBytes));
    _mm256_zeroupper();
    tail(in, out, width - x);
}

// AVX2 as the compiler's run-time check reports it (the processor and the system's saving of the
// wide registers), and F16C from the processor's feature bits, which not every compiler's check
// knows.
bool hasAvx2() {
    static const bool kHas = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __builtin_cpu_supports("avx2") && __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
    }();
    return kHas;
}

#endif

#else

uint8_t toByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

void straightPixel(MTLFloat4 c, uint8_t* out) {
    const float alpha = std::clamp(c.a, 0.0f, 1.0f);
    const float divide = alpha > 0 ? alpha : 1.0f;
    out[0] = toByte(c.r / divide);
    out[1] = toByte(c.g / divide);
    out[2] = toByte(c.b / divide);
    out[3] = toByte(alpha);
}

void straightRowFromHalf(const uint8_t* in, uint8_t* out, size_t width) {
    for (size_t x = 0; x < width; ++x, in += 8, out += 4)
        straightPixel(MTLLoadPixel(MTLPixelFormatRGBA16Float, in), out);
}

void straightRowFromFloat(const uint8_t* in, uint8_t* out, size_t width) {
    for (size_t x = 0; x < width; ++x, in += 16, out += 4)
        straightPixel(MTLLoadPixel(MTLPixelFormatRGBA32Float, in), out);
}

#endif

RowConversion conversionOf(MTLPixelFormat format, surface_picture_detail::Instructions instructions) {
#if QW_SURFACE_PICTURE_AVX2
    if (instructions == surface_picture_detail::Instructions::Best && hasAvx2()) {
        if (format == MTLPixelFormatRGBA16Float) return straightRowAvx2<8, halfPair, straightRowFromHalf>;
        if (format == MTLPixelFormatRGBA32Float) return straightRowAvx2<16, floatPair, straightRowFromFloat>;
    }
#else
    (void)instructions;
#endif
    switch (format) {
    case MTLPixelFormatRGBA16Float:
        return straightRowFromHalf;
    case MTLPixelFormatRGBA32Float:
        return straightRowFromFloat;
    default:
        return straightRowFromBgra;
    }
}

}  // namespace

RgbaImage pictureOfSurface(const IOSurface& surface) {
    return surface_picture_detail::pictureOfSurface(surface, surface_picture_detail::Instructions::Best);
}

RgbaImage surface_picture_detail::pictureOfSurface(const IOSurface& surface, Instructions instructions) {
    const RowConversion convert = conversionOf(formatOf(surface), instructions);
    const size_t width = surface.width(), height = surface.height();
    RgbaImage picture{int32_t(width), int32_t(height), std::vector<uint8_t>(width * height * 4)};
    uint8_t* out = picture.pixels.data();
    for (size_t y = 0; y < height; ++y) convert(rowOf(surface, y), out + y * width * 4, width);
    return picture;
}
