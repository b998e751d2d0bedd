// A raster surface in the engine's pixel format: premultiplied B, G, R, A bytes (one 32-bit
// native-endian ARGB word per pixel on little-endian machines), rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "draw/Image.h"

namespace qw::draw {

class Surface {
public:
    // A surface that owns its pixels, all transparent; null when it cannot be made.
    static std::shared_ptr<Surface> makeRaster(int width, int height);
    // A surface drawing straight into `pixels` (not copied, not owned: the memory must outlive
    // the surface), `rowBytes` apart; null when it cannot be made.
    static std::shared_ptr<Surface> wrapPixels(uint8_t* pixels, int width, int height, size_t rowBytes);
    // The largest width or height a surface can have.
    static constexpr int kMaxDimension = 32767;

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    size_t rowBytes() const { return rowBytes_; }
    uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(pixels_ + rowBytes_ * static_cast<size_t>(y)); }
    const uint32_t* row(int y) const {
        return reinterpret_cast<const uint32_t*>(pixels_ + rowBytes_ * static_cast<size_t>(y));
    }

    // An image of the surface's current pixels; later drawing does not change it.
    Image snapshot() const;

    struct State;
    State& state() const { return *state_; }

private:
    Surface(std::unique_ptr<State> state, int width, int height);
    std::unique_ptr<State> state_;
    int width_;
    int height_;
    size_t rowBytes_;
    uint8_t* pixels_;
};

}  // namespace qw::draw
