/*
 * Wraps a cairo ARGB32 image surface. Both factories check the size, create or wrap a cairo
 * surface, and pass it to adopt(), which checks it and takes ownership. The constructor caches the
 * stride and the data pointer for row(). snapshot() flushes cairo and copies the pixels through
 * Image::fromPixels(). The State destructor releases the cairo reference.
 */
#include "draw/Surface.h"

#include <cairo.h>

#include "draw/SurfaceState.h"

namespace qw::draw {

Surface::State::~State() {
    if (surface) cairo_surface_destroy(surface);
}

Surface::Surface(std::unique_ptr<State> state, int width, int height)
    : state_(std::move(state)), width_(width), height_(height) {
    // Rows are spaced by cairo's stride, which can be wider than width * 4.
    rowBytes_ = static_cast<size_t>(cairo_image_surface_get_stride(state_->surface));
    pixels_ = cairo_image_surface_get_data(state_->surface);
}

Surface::~Surface() = default;

namespace {

bool validSize(int width, int height) {
    return width > 0 && height > 0 && width <= Surface::kMaxDimension && height <= Surface::kMaxDimension;
}

std::unique_ptr<Surface::State> adopt(cairo_surface_t* surface) {
    // On failure the surface is destroyed here, so callers of adopt() never own a failed surface.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !cairo_image_surface_get_data(surface)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto state = std::make_unique<Surface::State>();
    state->surface = surface;
    return state;
}

}  // namespace

std::shared_ptr<Surface> Surface::makeRaster(int width, int height) {
    if (!validSize(width, height)) return nullptr;
    auto state = adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!state) return nullptr;
    return std::shared_ptr<Surface>(new Surface(std::move(state), width, height));
}

std::shared_ptr<Surface> Surface::wrapPixels(uint8_t* pixels, int width, int height, size_t rowBytes) {
    if (!pixels || !validSize(width, height)) return nullptr;
    const size_t minRow = static_cast<size_t>(width) * 4;
    // The stride must cover the row, hold whole pixels and fit an int for cairo. For example,
    // width 10 needs at least 40 bytes, and 42 is rejected.
    if (rowBytes < minRow || rowBytes % 4 != 0 || rowBytes > static_cast<size_t>(INT32_MAX)) return nullptr;
    auto state = adopt(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height,
                                                           static_cast<int>(rowBytes)));
    if (!state) return nullptr;
    return std::shared_ptr<Surface>(new Surface(std::move(state), width, height));
}

Image Surface::snapshot() const {
    // Flushing first makes drawing still pending in cairo reach the pixels before they are copied.
    cairo_surface_flush(state_->surface);
    return Image::fromPixels(pixels_, width_, height_, rowBytes_);
}

}  // namespace qw::draw
