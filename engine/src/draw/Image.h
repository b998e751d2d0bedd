// An immutable picture taken from a surface, ready to be drawn transformed: it keeps only the
// box of pixels that have ink (plus a transparent border for the filter), so that drawing
// touches only where the picture shows something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <deque>
#include <vector>

namespace qw::draw {

class Image {
public:
    // A copy of `height` rows of `width` premultiplied ARGB words, `rowBytes` apart.
    static Image fromPixels(const uint8_t* pixels, int width, int height, size_t rowBytes);

    int width() const { return width_; }
    int height() const { return height_; }
    // True when every pixel is transparent.
    bool empty() const { return levels_->front().width == 0; }

    // One resolution of the picture. Texel (i, j) covers the picture's area from
    // (originX + i * texelSize, originY + j * texelSize), one texelSize square; the outermost
    // texels are always transparent, so a filter tap that reaches past them reads nothing.
    struct Level {
        std::vector<uint32_t> texels;
        int width = 0;
        int height = 0;
        double originX = 0;
        double originY = 0;
        double texelSize = 1;
    };
    // Level 0 is the full resolution (ink box only); level k halves level k - 1 by averaging
    // 2 x 2 texels, down to a single texel. Levels are made on first use.
    int levelCount() const;
    const Level& level(int k) const;

private:
    Image(Level base, int width, int height);
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<std::deque<Level>> levels_;  // shared by copies; grows on demand (a deque keeps references)
};

}  // namespace qw::draw
