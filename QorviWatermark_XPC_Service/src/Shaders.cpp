// The shaders run on the CPU stand-in GPU. Their arithmetic:
// - "watermarkOverlay": out = mark + source x (1 - mark alpha) per channel, both premultiplied,
//   computed in single precision and stored in the overlay's format. A transparent mark keeps
//   the source pixel exactly (its bytes are copied when source and overlay share a format).
// - "vertexShader": pixel positions from the tile's centre divided by half the viewport give
//   clip space, so the quad covers the whole viewport; the texture coordinate passes on.
// - "fragmentShader": the overlay texel nearest to the texture coordinate, times the constant at
//   fragment buffer 0. At unit scale every pixel centre lands on its own texel centre, so rows
//   of one format are copied as they are.
// Reads of a texture that is not bound, or outside it, give transparent black, as on a GPU.
#include "Shaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Foundation/NSBundle.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLTexture.h"

namespace {

bool inside(const MTLTexture* texture, uint64_t x, uint64_t y) {
    return texture && x < texture->width() && y < texture->height();
}

bool isTransparent(const MTLTexture* mark, uint64_t x, uint64_t y) {
    if (!inside(mark, x, y)) return true;
    const uint8_t* pixel = mark->rowBytes(y) + x * mark->bytesPerPixel();
    return std::all_of(pixel, pixel + mark->bytesPerPixel(), [](uint8_t byte) { return byte == 0; });
}

bool isClearBgra(const uint8_t* pixel) {
    uint32_t bits;
    std::memcpy(&bits, pixel, sizeof bits);
    return bits == 0;
}

// The end of the run of transparent mark pixels on row y that starts at x, at most `limit`.
uint64_t transparentRunEnd(const MTLTexture* mark, uint64_t x, uint64_t y, uint64_t limit) {
    if (!mark || y >= mark->height()) return limit;
    if (mark->bytesPerPixel() == 4) {
        const uint8_t* row = mark->rowBytes(y);
        const uint64_t markEnd = std::min(limit, mark->width());
        // Sixteen pixels at a time while all are clear (a loop the compiler makes vector code of),
        // then two at a time, then one at a time.
        for (; x + 16 <= markEnd; x += 16) {
            uint64_t any = 0;
            for (size_t word = 0; word < 8; ++word) {
                uint64_t pair;
                std::memcpy(&pair, row + x * 4 + word * 8, sizeof pair);
                any |= pair;
            }
            if (any != 0) break;
        }
        for (; x + 2 <= markEnd; x += 2) {
            uint64_t pair;
            std::memcpy(&pair, row + x * 4, sizeof pair);
            if (pair != 0) break;
        }
        for (; x < markEnd; ++x)
            if (!isClearBgra(row + x * 4)) return x;
        return limit;  // beyond the mark nothing is drawn
    }
    while (x < limit && isTransparent(mark, x, y)) ++x;
    return x;
}

// The channel values of 8-bit unorm bytes, looked up rather than divided.
const std::array<float, 256>& unormValues() {
    static const std::array<float, 256> kValues = [] {
        std::array<float, 256> values{};
        for (size_t byte = 0; byte < values.size(); ++byte) values[byte] = MTLUnorm8ToFloat(static_cast<uint8_t>(byte));
        return values;
    }();
    return kValues;
}

// Source-over of one 8-bit BGRA mark pixel onto one source pixel, into one overlay pixel of the
// source's format: the same arithmetic as through readPixel and writePixel, without their
// dispatch on the format.
using CompositePixel = void (*)(const uint8_t* source, const uint8_t* mark, uint8_t* out);

void compositeBgra(const uint8_t* source, const uint8_t* mark, uint8_t* out) {
    const std::array<float, 256>& value = unormValues();
    const float keep = 1.0f - value[mark[3]];
    for (size_t channel = 0; channel < 4; ++channel)
        out[channel] = MTLFloatToUnorm8(value[mark[channel]] + value[source[channel]] * keep);
}

void compositeHalf(const uint8_t* source, const uint8_t* mark, uint8_t* out) {
    const std::array<float, 256>& value = unormValues();
    const float colour[4] = {value[mark[2]], value[mark[1]], value[mark[0]], value[mark[3]]};  // r, g, b, a
    const float keep = 1.0f - colour[3];
    uint16_t halves[4];
    std::memcpy(halves, source, sizeof halves);
    for (size_t channel = 0; channel < 4; ++channel)
        halves[channel] = MTLFloatToHalf(colour[channel] + MTLHalfToFloat(halves[channel]) * keep);
    std::memcpy(out, halves, sizeof halves);
}

struct PixelCompositor {
    MTLPixelFormat format;  // of source and overlay
    CompositePixel composite;
};
constexpr PixelCompositor kCompositors[] = {
    {MTLPixelFormatBGRA8Unorm, compositeBgra},
    {MTLPixelFormatRGBA16Float, compositeHalf},
};

// The compositor for a source and overlay of one format under an 8-bit BGRA mark; nothing for
// other textures, which take the general way.
CompositePixel compositorFor(const MTLTexture* source, const MTLTexture* mark, const MTLTexture& overlay) {
    if (!source || !mark || source->pixelFormat() != overlay.pixelFormat() ||
        mark->pixelFormat() != MTLPixelFormatBGRA8Unorm)
        return nullptr;
    for (const PixelCompositor& compositor : kCompositors)
        if (compositor.format == overlay.pixelFormat()) return compositor.composite;
    return nullptr;
}

void watermarkOverlay(const MTLKernelInvocation& invocation) {
    const MTLTexture* source = invocation.bindings.texture(0);
    const MTLTexture* mark = invocation.bindings.texture(1);
    MTLTexture* overlay = invocation.bindings.texture(2);
    if (!overlay) return;
    const MTLSize& group = invocation.threadgroupPositionInGrid;
    const MTLSize& threads = invocation.threadsPerThreadgroup;
    // The call runs `threadgroupCount` threadgroups side by side: their pixels make one band.
    const uint64_t x0 = group.width * threads.width, y0 = group.height * threads.height;
    // Threads outside the overlay (the grid is larger than it) write nothing.
    const uint64_t span = invocation.threadgroupCount > UINT64_MAX / std::max<uint64_t>(threads.width, 1)
                              ? UINT64_MAX
                              : threads.width * invocation.threadgroupCount;
    const uint64_t x1 = std::min(overlay->width(), x0 + std::min(span, UINT64_MAX - x0));
    const uint64_t y1 = std::min(overlay->height(), y0 + threads.height);
    const bool sameFormat = source && source->pixelFormat() == overlay->pixelFormat();
    const CompositePixel composite = compositorFor(source, mark, *overlay);
    const size_t pixelSize = overlay->bytesPerPixel();
    for (uint64_t y = y0; y < y1; ++y) {
        uint64_t x = x0;
        while (x < x1) {
            const bool sourceInside = inside(source, x, y);
            const uint64_t end =
                sameFormat && sourceInside ? transparentRunEnd(mark, x, y, std::min(x1, source->width())) : x;
            if (end > x) {
                // A run of transparent mark pixels keeps the source's bytes as they are.
                std::memcpy(overlay->rowBytes(y) + x * pixelSize, source->rowBytes(y) + x * pixelSize,
                            (end - x) * pixelSize);
                x = end;
                continue;
            }
            if (composite && sourceInside && inside(mark, x, y)) {
                // The run of mark pixels that are not clear, up to the end of the source or the mark.
                const uint64_t runLimit = std::min({x1, source->width(), mark->width()});
                const uint8_t* sourceRow = source->rowBytes(y);
                const uint8_t* markRow = mark->rowBytes(y);
                uint8_t* overlayRow = overlay->rowBytes(y);
                do {
                    composite(sourceRow + x * pixelSize, markRow + x * 4, overlayRow + x * pixelSize);
                    ++x;
                } while (x < runLimit && !isClearBgra(markRow + x * 4));
                continue;
            }
            const MTLFloat4 s = sourceInside ? source->readPixel(x, y) : MTLFloat4{};
            const MTLFloat4 m = inside(mark, x, y) ? mark->readPixel(x, y) : MTLFloat4{};
            const float keep = 1.0f - m.a;
            overlay->writePixel({m.r + s.r * keep, m.g + s.g * keep, m.b + s.b * keep, m.a + s.a * keep}, x, y);
            ++x;
        }
    }
}

MTLVertexOut vertexShader(uint32_t vertexID, const MTLStageBindings& bindings) {
    const std::span<const uint8_t> quad = bindings.bytes(0);
    const std::span<const uint8_t> viewport = bindings.bytes(1);
    uint32_t size[2];
    Vertex2D vertex;
    if (viewport.size() < sizeof size || quad.size() < (uint64_t{vertexID} + 1) * sizeof vertex)
        return {{0, 0, 0, 1}, {}};  // a corner at the centre: the triangle is empty
    std::memcpy(size, viewport.data(), sizeof size);
    std::memcpy(&vertex, quad.data() + uint64_t{vertexID} * sizeof vertex, sizeof vertex);
    if (size[0] == 0 || size[1] == 0) return {{0, 0, 0, 1}, {}};
    const float halfWidth = static_cast<float>(size[0]) / 2.0f;
    const float halfHeight = static_cast<float>(size[1]) / 2.0f;
    return {{vertex.position[0] / halfWidth, vertex.position[1] / halfHeight, 0.0f, 1.0f},
            {vertex.textureCoordinate[0], vertex.textureCoordinate[1], 0.0f, 0.0f}};
}

// True when pixel i of the span samples texel first + i for every i, so that the row can be
// copied. The coordinate at pixel i is u0 + i x du in single precision; in texels that is the line
// L(i) = u0 W + i du W give or take two ulps of 1 times W (below 0.004 texels for W <= 16384).
// When L(0) sits at least 0.01 from a texel edge, du W is 1 within 0.004 / n (so the line drifts
// less than 0.004 over the span) and the span stays inside the texture, every pixel's texel is the
// line's floor, first + i. Otherwise each pixel is sampled on its own.
bool oneTexelPerPixel(const MTLFragmentSpan& span, const MTLTexture& texture) {
    const uint64_t count = span.x1 - span.x0;
    const double width = static_cast<double>(texture.width());
    const double start = static_cast<double>(span.varyings[0]) * width;
    const double slope = static_cast<double>(span.varyingsStep[0]) * width;
    const double fraction = start - std::floor(start);
    return texture.width() <= 16384 && start >= 0.0 && fraction >= 0.01 && fraction <= 0.99 &&
           std::abs(slope - 1.0) * static_cast<double>(count) < 0.004 &&
           std::floor(start) + static_cast<double>(count) <= width;
}

void fragmentShader(const MTLFragmentSpan& span) {
    const MTLTexture* overlay = span.bindings.texture(0);
    float factor = 1.0f;
    if (span.bindings.bytes(0).size() >= sizeof factor) std::memcpy(&factor, span.bindings.bytes(0).data(), sizeof factor);
    const uint64_t count = span.x1 - span.x0;
    const auto u = [&](uint64_t i) { return span.varyings[0] + static_cast<float>(i) * span.varyingsStep[0]; };
    const auto v = [&](uint64_t i) { return span.varyings[1] + static_cast<float>(i) * span.varyingsStep[1]; };

    if (overlay && factor == 1.0f && span.varyingsStep[1] == 0.0f &&
        overlay->pixelFormat() == span.target.pixelFormat() && oneTexelPerPixel(span, *overlay)) {
        const uint64_t first = MTLTexture::texelOf(u(0), overlay->width());
        const uint64_t row = MTLTexture::texelOf(v(0), overlay->height());
        std::memcpy(span.target.rowBytes(span.y) + span.x0 * span.target.bytesPerPixel(),
                    overlay->rowBytes(row) + first * overlay->bytesPerPixel(),
                    count * overlay->bytesPerPixel());
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const MTLFloat4 texel = overlay ? overlay->sampleNearest(u(i), v(i)) : MTLFloat4{};
        span.target.writePixel({texel.r * factor, texel.g * factor, texel.b * factor, texel.a * factor},
                               span.x0 + i, span.y);
    }
}

}  // namespace

std::shared_ptr<NSBundle> serviceBundle() { return NSBundle::bundleForClass("QorviWatermarkPlugIn"); }

void registerWatermarkShaders(const std::string& bundlePath) {
    MTLRegisterLibraryFunction(bundlePath, "watermarkOverlay", MTLKernelRunFunction{watermarkOverlay});
    MTLRegisterLibraryFunction(bundlePath, "vertexShader", MTLVertexFunction(vertexShader));
    MTLRegisterLibraryFunction(bundlePath, "fragmentShader", MTLOpaqueFragmentFunction{fragmentShader});
}
