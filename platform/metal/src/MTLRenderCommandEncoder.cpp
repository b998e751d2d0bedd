#include "Metal/MTLRenderCommandEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "MTLCommandErrors.h"
#include "MTLWorkerPool.h"
#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLTexture.h"

namespace {

// Rows per task of a draw.
constexpr uint64_t kRowsPerTask = 16;

struct Point {
    double x, y;
};

struct Triangle {
    Point p[3];
    MTLVaryings v[3];
    double area2;  // twice the signed area, made positive by ordering the corners
};

// A point on the edge from a to b is drawn by exactly one of the two triangles that share the edge,
// because they walk it in opposite directions.
bool ownsEdge(const Point& a, const Point& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dy > 0 || (dy == 0 && dx < 0);
}

// Positive inside the triangle for every edge a -> b of a positively ordered triangle.
double edge(const Point& a, const Point& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

bool inside(const Triangle& t, double x, double y) {
    for (int i = 0; i < 3; ++i) {
        const Point& a = t.p[i];
        const Point& b = t.p[(i + 1) % 3];
        const double e = edge(a, b, x, y);
        if (e < 0 || (e == 0 && !ownsEdge(a, b))) return false;
    }
    return true;
}

struct Clip {
    int64_t x0, x1, y0, y1;  // pixels x0 <= x < x1, y0 <= y < y1
};

// The pixels of row y whose centres lie inside the triangle, as [first, last + 1), within the clip.
std::pair<int64_t, int64_t> spanOfRow(const Triangle& t, int64_t y, const Clip& clip) {
    const double yc = static_cast<double>(y) + 0.5;
    double low = static_cast<double>(clip.x0), high = static_cast<double>(clip.x1 - 1);
    for (int i = 0; i < 3; ++i) {
        const Point& a = t.p[i];
        const Point& b = t.p[(i + 1) % 3];
        // edge() = slope * x + offset along the row.
        const double slope = -(b.y - a.y);
        const double offset = (b.x - a.x) * (yc - a.y) + (b.y - a.y) * a.x;
        if (slope == 0) {
            if (offset < 0 || (offset == 0 && !ownsEdge(a, b))) return {0, 0};
            continue;
        }
        const double root = -offset / slope - 0.5;  // pixel index whose centre sits on the edge
        if (slope > 0)
            low = std::max(low, std::floor(root) - 1);
        else
            high = std::min(high, std::ceil(root) + 1);
    }
    if (!(low <= high)) return {0, 0};
    auto first = static_cast<int64_t>(low);
    auto last = static_cast<int64_t>(high);
    // The bounds above are one pixel generous; the exact test at the centres settles them.
    while (first <= last && !inside(t, static_cast<double>(first) + 0.5, yc)) ++first;
    while (last >= first && !inside(t, static_cast<double>(last) + 0.5, yc)) --last;
    if (first > last) return {0, 0};
    return {first, last + 1};
}

MTLVaryings interpolate(const Triangle& t, double x, double y) {
    const double wa = edge(t.p[1], t.p[2], x, y) / t.area2;
    const double wb = edge(t.p[2], t.p[0], x, y) / t.area2;
    const double wc = edge(t.p[0], t.p[1], x, y) / t.area2;
    MTLVaryings out{};
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<float>(wa * t.v[0][k] + wb * t.v[1][k] + wc * t.v[2][k]);
    return out;
}

MTLVaryings stepAlongRow(const Triangle& t) {
    const MTLVaryings here = interpolate(t, 0.0, 0.0);
    const MTLVaryings next = interpolate(t, 1.0, 0.0);
    MTLVaryings step{};
    for (size_t k = 0; k < step.size(); ++k) step[k] = next[k] - here[k];
    return step;
}

// Window coordinates of a clip-space position: y = 0 at the viewport's top.
bool toWindow(const MTLVertexOut& vertex, const MTLViewport& viewport, Point* point) {
    const double w = vertex.position.a;
    if (!(w > 0)) return false;
    const double x = vertex.position.r / w, y = vertex.position.g / w;
    point->x = viewport.originX + (x + 1.0) * 0.5 * viewport.width;
    point->y = viewport.originY + (1.0 - y) * 0.5 * viewport.height;
    return std::isfinite(point->x) && std::isfinite(point->y);
}

// One row of the clear colour in the texture's format.
std::vector<uint8_t> clearRowOf(const MTLTexture& texture, const MTLClearColor& clear) {
    const MTLFloat4 colour{static_cast<float>(clear.red), static_cast<float>(clear.green),
                           static_cast<float>(clear.blue), static_cast<float>(clear.alpha)};
    const size_t pixelSize = texture.bytesPerPixel();
    std::vector<uint8_t> row(texture.width() * pixelSize);
    MTLStorePixel(texture.pixelFormat(), row.data(), colour);
    for (size_t filled = pixelSize; filled < row.size(); filled *= 2)
        std::memcpy(row.data() + filled, row.data(), std::min(filled, row.size() - filled));
    return row;
}

// Runs rows(first, end) for bands of rows [first, end) that cover [0, height), on the worker pool.
void forEachBand(uint64_t height, const std::function<void(uint64_t, uint64_t)>& rows) {
    mtl_detail::parallelFor((height + kRowsPerTask - 1) / kRowsPerTask, [&](size_t task) {
        rows(task * kRowsPerTask, std::min<uint64_t>(height, (task + 1) * kRowsPerTask));
    });
}

void fill(MTLTexture& texture, const MTLClearColor& clear) {
    const std::vector<uint8_t> row = clearRowOf(texture, clear);
    forEachBand(texture.height(), [&](uint64_t first, uint64_t end) {
        for (uint64_t y = first; y < end; ++y) std::memcpy(texture.rowBytes(y), row.data(), row.size());
    });
}

// Runs one draw into `target`, after the pass's clear when it still has one to do; an error when
// the draw cannot run (the clear has happened then all the same).
NSErrorPtr draw(MTLTexture& target, const std::shared_ptr<MTLRenderPipelineState>& pipeline,
                const MTLViewport& viewport, const MTLStageBindings& vertexBindings,
                const MTLStageBindings& fragmentBindings, MTLPrimitiveType primitiveType, uint64_t vertexStart,
                uint64_t vertexCount, const std::optional<MTLClearColor>& clear) {
    // Without a pipeline, triangles or pixels to shade, the clear alone remains.
    const auto clearOnly = [&](NSErrorPtr failure) {
        if (clear) fill(target, *clear);
        return failure;
    };
    if (!pipeline) return clearOnly(mtl_detail::invalidCommand("draw without a render pipeline"));
    if (pipeline->colorPixelFormat() != target.pixelFormat())
        return clearOnly(mtl_detail::invalidCommand("the render pipeline's colour format is not the attachment's"));
    if (!std::isfinite(viewport.originX) || !std::isfinite(viewport.originY) || !std::isfinite(viewport.width) ||
        !std::isfinite(viewport.height) || viewport.width < 0 || viewport.height < 0)
        return clearOnly(mtl_detail::invalidCommand("the viewport is negative or not finite"));
    if (primitiveType != MTLPrimitiveTypeTriangle && primitiveType != MTLPrimitiveTypeTriangleStrip)
        return clearOnly(mtl_detail::invalidCommand("only triangles and triangle strips are drawn"));
    if (vertexCount > (uint64_t{1} << 24)) return clearOnly(mtl_detail::invalidCommand("too many vertices in one draw"));

    std::vector<MTLVertexOut> vertices;
    vertices.reserve(vertexCount);
    try {
        for (uint64_t i = 0; i < vertexCount; ++i)
            vertices.push_back(pipeline->vertexFunction()(static_cast<uint32_t>(vertexStart + i), vertexBindings));
    } catch (...) {
        clearOnly(nullptr);
        throw;
    }

    std::vector<Triangle> triangles;
    const auto addTriangle = [&](size_t a, size_t b, size_t c) {
        Triangle t{};
        const size_t corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            if (!toWindow(vertices[corners[i]], viewport, &t.p[i])) return;
            t.v[i] = vertices[corners[i]].varyings;
        }
        t.area2 = edge(t.p[0], t.p[1], t.p[2].x, t.p[2].y);
        if (t.area2 == 0 || !std::isfinite(t.area2)) return;
        if (t.area2 < 0) {
            std::swap(t.p[1], t.p[2]);
            std::swap(t.v[1], t.v[2]);
            t.area2 = -t.area2;
        }
        triangles.push_back(t);
    };
    if (primitiveType == MTLPrimitiveTypeTriangleStrip) {
        for (size_t i = 0; i + 2 < vertices.size(); ++i)
            if (i % 2 == 0) addTriangle(i, i + 1, i + 2);
            else addTriangle(i + 1, i, i + 2);
    } else {
        for (size_t i = 0; i + 2 < vertices.size(); i += 3) addTriangle(i, i + 1, i + 2);
    }
    if (triangles.empty()) return clearOnly(nullptr);

    // Pixels outside the viewport or the attachment are never drawn.
    const auto clampTo = [](double value, uint64_t size) {
        return static_cast<int64_t>(std::clamp(value, 0.0, static_cast<double>(size)));
    };
    const Clip clip{clampTo(std::ceil(viewport.originX - 0.5), target.width()),
                    clampTo(std::ceil(viewport.originX + viewport.width - 0.5), target.width()),
                    clampTo(std::ceil(viewport.originY - 0.5), target.height()),
                    clampTo(std::ceil(viewport.originY + viewport.height - 0.5), target.height())};
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return clearOnly(nullptr);

    std::vector<MTLVaryings> steps;
    for (const Triangle& t : triangles) steps.push_back(stepAlongRow(t));
    const MTLFragmentFunction& fragment = pipeline->fragmentFunction();
    // With a clear to do, every row of the attachment is cleared, each just before it is shaded;
    // under an opaque fragment function only the pixels that no triangle covers.
    const std::vector<uint8_t> clearRow = clear ? clearRowOf(target, *clear) : std::vector<uint8_t>();
    const size_t pixelSize = target.bytesPerPixel();
    const auto clearPixels = [&](uint64_t y, int64_t x0, int64_t x1) {
        if (x0 < x1)
            std::memcpy(target.rowBytes(y) + static_cast<uint64_t>(x0) * pixelSize, clearRow.data(),
                        static_cast<uint64_t>(x1 - x0) * pixelSize);
    };
    const auto width = static_cast<int64_t>(target.width());
    const bool clearsGaps = clear && pipeline->opaqueFragment();
    const int64_t firstRow = clear ? 0 : clip.y0;
    const int64_t endRow = clear ? static_cast<int64_t>(target.height()) : clip.y1;
    forEachBand(static_cast<uint64_t>(endRow - firstRow), [&](uint64_t bandFirst, uint64_t bandEnd) {
        std::vector<std::pair<int64_t, int64_t>> spans(triangles.size()), covered(triangles.size());
        for (auto y = static_cast<uint64_t>(firstRow) + bandFirst; y < static_cast<uint64_t>(firstRow) + bandEnd; ++y) {
            const bool drawn = static_cast<int64_t>(y) >= clip.y0 && static_cast<int64_t>(y) < clip.y1;
            for (size_t i = 0; i < triangles.size(); ++i)
                spans[i] = drawn ? spanOfRow(triangles[i], static_cast<int64_t>(y), clip) : std::pair<int64_t, int64_t>{};
            if (clearsGaps) {
                std::copy(spans.begin(), spans.end(), covered.begin());
                std::sort(covered.begin(), covered.end());
                int64_t cursor = 0;
                for (const auto& [x0, x1] : covered) {
                    if (x0 >= x1) continue;
                    clearPixels(y, cursor, x0);
                    cursor = std::max(cursor, x1);
                }
                clearPixels(y, cursor, width);
            } else if (clear) {
                clearPixels(y, 0, width);
            }
            for (size_t i = 0; i < triangles.size(); ++i) {
                const auto [x0, x1] = spans[i];
                if (x0 >= x1) continue;
                fragment(MTLFragmentSpan{fragmentBindings, target, y, static_cast<uint64_t>(x0),
                                         static_cast<uint64_t>(x1),
                                         interpolate(triangles[i], static_cast<double>(x0) + 0.5,
                                                     static_cast<double>(y) + 0.5),
                                         steps[i]});
            }
        }
    });
    return nullptr;
}

}  // namespace

MTLRenderCommandEncoder::MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> buffer,
                                                 MTLRenderPassColorAttachmentDescriptor attachment)
    : buffer_(std::move(buffer)), target_(attachment.texture) {
    viewport_ = {0, 0, static_cast<double>(target_->width()), static_cast<double>(target_->height()), 0, 1};
    // The clear waits for the pass's first draw, which clears each band of rows just before it
    // shades that band (as a tiled GPU clears its tile memory), or for the end of the pass.
    if (attachment.loadAction == MTLLoadActionClear) pendingClear_ = attachment.clearColor;
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType primitiveType, uint64_t vertexStart,
                                             uint64_t vertexCount) {
    if (ended_) return;
    std::optional<MTLClearColor> clear = std::exchange(pendingClear_, std::nullopt);
    buffer_->record([target = target_, pipeline = pipeline_, viewport = viewport_, vertexBindings = vertexBindings_,
                     fragmentBindings = fragmentBindings_, primitiveType, vertexStart, vertexCount,
                     clear]() -> NSErrorPtr {
        return draw(*target, pipeline, viewport, vertexBindings, fragmentBindings, primitiveType, vertexStart,
                    vertexCount, clear);
    });
}

void MTLRenderCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    // A pass without a draw still clears its attachment.
    if (pendingClear_) {
        buffer_->record([target = target_, clear = *pendingClear_]() -> NSErrorPtr {
            fill(*target, clear);
            return nullptr;
        });
        pendingClear_.reset();
    }
    buffer_->encoderEnded();
}
