// A raster surface in the engine's pixel format (premultiplied BGRA, 4 bytes a pixel).
#pragma once

#include <cstdint>
#include <memory>

namespace qw::draw {

class Surface {
public:
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    Surface(int width, int height);
    int width_;
    int height_;
};

}  // namespace qw::draw
