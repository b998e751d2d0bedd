#include "draw/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "draw/Surface.h"
#include "draw/SurfaceState.h"
#include "draw/Texels.h"

namespace qw::draw {

Transform Transform::then(const Transform& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
            b * inner.c + d * inner.d,     a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
}

Canvas::Canvas(Surface& surface) : surface_(surface) {}
Canvas::~Canvas() = default;

void Canvas::save() { saved_.push_back(current_); }

void Canvas::restore() {
    if (saved_.empty()) return;
    current_ = saved_.back();
    saved_.pop_back();
}

void Canvas::translate(float dx, float dy) { current_ = current_.then({1, 0, 0, 1, dx, dy}); }

void Canvas::rotate(float degrees) {
    const double radians = static_cast<double>(degrees) * (std::numbers::pi / 180.0);
    double s = std::sin(radians), c = std::cos(radians);
    // Quarter turns land exactly on the pixel grid.
    if (std::abs(s) < 1e-12) s = 0;
    if (std::abs(c) < 1e-12) c = 0;
    current_ = current_.then({c, s, -s, c, 0, 0});
}

void Canvas::rotate(float degrees, float px, float py) {
    translate(px, py);
    rotate(degrees);
    translate(-px, -py);
}

void Canvas::clear() {
    cairo_surface_flush(surface_.state().surface);
    for (int y = 0; y < surface_.height(); ++y)
        std::memset(surface_.row(y), 0, static_cast<size_t>(surface_.width()) * 4);
    cairo_surface_mark_dirty(surface_.state().surface);
}

namespace {

// A level's texel coordinates (minus the half texel to the texel centres), as an affine
// function of the device pixel index: lu = du * X + k(Y).
struct LevelMapping {
    const Image::Level* level;
    double du, dv;           // per device step in X
    double uy, vy, u0, v0;   // per device step in Y, and at pixel centre (0.5, 0.5) minus 0.5
};

LevelMapping mapLevel(const Image::Level& level, const Transform& deviceToImage) {
    const double s = 1.0 / level.texelSize;
    const Transform& t = deviceToImage;
    LevelMapping m{&level, t.a * s, t.b * s, t.c * s, t.d * s, 0, 0};
    m.u0 = (t.a * 0.5 + t.c * 0.5 + t.e - level.originX) * s - 0.5;
    m.v0 = (t.b * 0.5 + t.d * 0.5 + t.f - level.originY) * s - 0.5;
    return m;
}

// The device columns [x0, x1) of row y where the level can give a non-transparent sample
// (0 <= lu < width - 1 and the same for v), widened by a pixel for rounding; samples are
// checked again one by one.
void rowSpan(const LevelMapping& m, int y, int& x0, int& x1) {
    double lo = -1e300, hi = 1e300;
    const auto limit = [&](double slope, double at0, double max) {
        if (std::abs(slope) < 1e-12) {
            if (at0 < -1e-6 || at0 >= max + 1e-6) lo = 1, hi = 0;
            return;
        }
        double a = (0 - at0) / slope, b = (max - at0) / slope;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    limit(m.du, m.u0 + m.uy * y, m.level->width - 1);
    limit(m.dv, m.v0 + m.vy * y, m.level->height - 1);
    if (!(lo <= hi)) {
        x0 = x1 = 0;
        return;
    }
    // Clamped on both sides before the conversion: a mark far outside the surface gives bounds
    // beyond the int range, which would not convert.
    x0 = static_cast<int>(std::clamp(std::floor(lo) - 1, -1.0, 1e9));
    x1 = static_cast<int>(std::clamp(std::ceil(hi) + 2, -1.0, 1e9));
}

// The mapping at device pixel (x, y) and its step along the row, in 16.16 fixed point.
void fixedAt(const LevelMapping& m, int x, int y, int64_t& u, int64_t& v, int64_t& du, int64_t& dv) {
    constexpr double kOne = 65536.0;
    u = std::llround((m.u0 + m.du * x + m.uy * y) * kOne);
    v = std::llround((m.v0 + m.dv * x + m.vy * y) * kOne);
    du = std::llround(m.du * kOne);
    dv = std::llround(m.dv * kOne);
}

}  // namespace

void Canvas::drawImageRect(const Image& image, const Rect& dst, const Paint& paint) {
    const float dw = dst.width(), dh = dst.height();
    if (!(dw > 0) || !(dh > 0) || image.empty() || paint.alpha() == 0) return;

    const Transform imageToDevice = current_.then(
        {dw / static_cast<double>(image.width()), 0, 0, dh / static_cast<double>(image.height()), dst.left, dst.top});
    const Transform& t = imageToDevice;
    const double det = t.a * t.d - t.b * t.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-18 || !std::isfinite(t.e) || !std::isfinite(t.f)) return;
    const Transform deviceToImage{t.d / det,  -t.b / det, -t.c / det,
                                  t.a / det,  (t.c * t.f - t.d * t.e) / det, (t.b * t.e - t.a * t.f) / det};

    // Level of detail from the area scale: 0 when drawn at full size or larger, otherwise the
    // two levels around log2(1 / scale) blended by the fraction.
    const double scale = std::sqrt(std::abs(det));
    int fine = 0;
    uint32_t coarseWeight = 0;  // 0..256
    if (scale < 1.0) {
        const double lod = std::log2(1.0 / scale);
        fine = static_cast<int>(std::floor(lod));
        coarseWeight = static_cast<uint32_t>(std::lround((lod - fine) * 256));
        if (fine >= image.levelCount() - 1) fine = image.levelCount() - 1, coarseWeight = 0;
        if (coarseWeight >= 256) ++fine, coarseWeight = 0;
    }
    const Image::Level& coarseLevel = image.level(fine + (coarseWeight ? 1 : 0));
    const Image::Level& fineLevel = image.level(fine);
    const LevelMapping fineMap = mapLevel(fineLevel, deviceToImage);
    const LevelMapping coarseMap = mapLevel(coarseLevel, deviceToImage);
    // Texel coordinates are stepped in 16.16 fixed point across the surface; a mapping whose
    // coordinates could leave that range anywhere on the surface (a mark far away, or shrunk to
    // far below a pixel) shows nothing that could be sampled, and would not convert.
    const double reachX = surface_.width() + 1.0, reachY = surface_.height() + 1.0;
    for (const LevelMapping* m : {&fineMap, &coarseMap}) {
        const double farthest = std::max(std::abs(m->u0) + std::abs(m->du) * reachX + std::abs(m->uy) * reachY,
                                         std::abs(m->v0) + std::abs(m->dv) * reachX + std::abs(m->vy) * reachY);
        if (!(farthest < 0x1p45)) return;
    }
    // The coarser level reaches at least as far as the finer one.
    const LevelMapping& reach = coarseWeight ? coarseMap : fineMap;

    // Rows the level's box can touch.
    double minY = 1e300, maxY = -1e300;
    const Image::Level& rl = *reach.level;
    for (const double cu : {0.0, 1.0})
        for (const double cv : {0.0, 1.0}) {
            const double ix = rl.originX + cu * rl.width * rl.texelSize;
            const double iy = rl.originY + cv * rl.height * rl.texelSize;
            const double y = t.b * ix + t.d * iy + t.f;
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    const int surfaceW = surface_.width(), surfaceH = surface_.height();
    const int y0 = static_cast<int>(std::clamp(std::floor(minY) - 1, 0.0, static_cast<double>(surfaceH)));
    const int y1 = static_cast<int>(std::clamp(std::ceil(maxY) + 1, 0.0, static_cast<double>(surfaceH)));

    const uint32_t alpha = paint.alpha();
    cairo_surface_flush(surface_.state().surface);
    for (int y = y0; y < y1; ++y) {
        int x0 = 0, x1 = 0;
        rowSpan(reach, y, x0, x1);
        x0 = std::max(x0, 0);
        x1 = std::min(x1, surfaceW);
        if (x0 >= x1) continue;
        uint32_t* out = surface_.row(y);
        // Fixed-point 16.16 texel coordinates at x0, stepped per pixel.
        int64_t fu = 0, fv = 0, fdu = 0, fdv = 0;
        fixedAt(fineMap, x0, y, fu, fv, fdu, fdv);
        if (!coarseWeight) {
            const int wide = blendRowWide(out + x0, x1 - x0, fineLevel, fu, fv, fdu, fdv, alpha);
            blendRow(out + x0 + wide, x1 - x0 - wide, fineLevel, fu + fdu * wide, fv + fdv * wide, fdu, fdv, alpha);
            continue;
        }
        int64_t cu = 0, cv = 0, cdu = 0, cdv = 0;
        fixedAt(coarseMap, x0, y, cu, cv, cdu, cdv);
        for (int x = x0; x < x1; ++x, fu += fdu, fv += fdv, cu += cdu, cv += cdv) {
            const uint32_t s = lerp2(sample(fineLevel, fu, fv), sample(coarseLevel, cu, cv), coarseWeight);
            if (s) out[x] = srcOver(mul255(s, alpha), out[x]);
        }
    }
    cairo_surface_mark_dirty(surface_.state().surface);
}

}  // namespace qw::draw
