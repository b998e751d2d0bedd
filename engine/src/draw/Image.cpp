/*
 * Turns premultiplied pixels into a picture cropped to its ink and padded with one transparent
 * texel on every side, then derives coarser levels from it. fromPixels() finds the ink box with
 * inkBox() and copies those rows into level 0. level() clamps the requested index and appends
 * halve() results to the deque shared by all copies until that level exists. levelCount() predicts
 * how many halvings bring the larger inner side down to one texel, so level() never builds past a
 * single texel.
 */
#include "draw/Image.h"

#include <algorithm>
#include <cstring>

namespace qw::draw {

namespace {

// The smallest box holding every pixel that is not fully transparent (premultiplied, so a
// transparent pixel is the word 0).
struct Box {
    int x0, y0, x1, y1;
};

// The box starts inverted (x0 = width, x1 = 0), so the first row with ink sets it and later rows
// only widen it.
Box inkBox(const uint8_t* pixels, int width, int height, size_t rowBytes) {
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + rowBytes * static_cast<size_t>(y));
        int first = 0;
        while (first < width && row[first] == 0) ++first;
        if (first == width) continue;
        int last = width - 1;
        while (row[last] == 0) --last;
        box.x0 = std::min(box.x0, first);
        box.x1 = std::max(box.x1, last + 1);
        box.y0 = std::min(box.y0, y);
        // Rows arrive in increasing y, so the last row with ink is simply the latest one seen.
        box.y1 = y + 1;
    }
    // With no ink, x0 stays at width and x1 at 0, so any empty picture, even one of width 0, maps
    // to the all-zero box.
    if (box.x0 >= box.x1) return {0, 0, 0, 0};
    return box;
}

// Average of four premultiplied words, rounded.
uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Red and blue share one word: the sum of four 8-bit channels is at most 1020, plus 2 for
    // rounding, which fits below the next channel. For example, 1 + 2 + 2 + 2 + 2 = 9, and 9 >> 2
    // = 2, the rounded 1.75.
    const uint32_t rb = ((a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu) + 0x20002u) >> 2;
    const uint32_t ag = (((a >> 8) & 0xFF00FFu) + ((b >> 8) & 0xFF00FFu) + ((c >> 8) & 0xFF00FFu) +
                         ((d >> 8) & 0xFF00FFu) + 0x20002u) >> 2;
    return (rb & 0xFF00FFu) | ((ag & 0xFF00FFu) << 8);
}

// Level k + 1 from level k: the inner texels halved (rounding up, the missing half transparent).
Image::Level halve(const Image::Level& from) {
    const int innerW = from.width - 2, innerH = from.height - 2;
    Image::Level to;
    to.texelSize = from.texelSize * 2;
    // Halving rounds up, so 5 inner texels give 3, and the odd last column is paired with the
    // transparent border.
    const int w = (innerW + 1) / 2, h = (innerH + 1) / 2;
    to.width = w + 2;
    to.height = h + 2;
    // The inner area of `from` starts one old texel in, and the new border sits one new texel
    // before that. For example, origin -1 with size 1 gives origin -2 with size 2, so the inner
    // area still starts at 0.
    to.originX = from.originX + from.texelSize - to.texelSize;
    to.originY = from.originY + from.texelSize - to.texelSize;
    to.texels.assign(static_cast<size_t>(to.width) * to.height, 0);
    // Inner texel (i, j) of `from` sits at (i + 1, j + 1); reading one past the inner box lands
    // on the transparent border, which stands for the missing half.
    for (int j = 0; j < h; ++j) {
        const uint32_t* r0 = &from.texels[static_cast<size_t>(2 * j + 1) * from.width + 1];
        const uint32_t* r1 = r0 + from.width;
        uint32_t* out = &to.texels[static_cast<size_t>(j + 1) * to.width + 1];
        for (int i = 0; i < w; ++i) out[i] = average4(r0[2 * i], r0[2 * i + 1], r1[2 * i], r1[2 * i + 1]);
    }
    return to;
}

}  // namespace

Image::Image(Level base, int width, int height)
    : width_(width), height_(height), levels_(std::make_shared<std::deque<Level>>()) {
    // The deque is held through a shared pointer, so levels built through one copy of the image
    // serve every copy.
    levels_->push_back(std::move(base));
}

Image Image::fromPixels(const uint8_t* pixels, int width, int height, size_t rowBytes) {
    Level base;
    const Box box = inkBox(pixels, width, height, rowBytes);
    if (box.x1 > box.x0) {
        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        base.width = w + 2;
        base.height = h + 2;
        // The border texel sits one pixel left of, and one pixel above, the ink.
        base.originX = box.x0 - 1;
        base.originY = box.y0 - 1;
        base.texels.assign(static_cast<size_t>(base.width) * base.height, 0);
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(pixels + rowBytes * static_cast<size_t>(box.y0 + y));
            std::memcpy(&base.texels[static_cast<size_t>(y + 1) * base.width + 1], src + box.x0,
                        static_cast<size_t>(w) * 4);
        }
    }
    return Image(std::move(base), width, height);
}

// An inner side of 5 halves to 3, then 2, then 1, which gives 4 levels. An empty picture has only
// its zero-width level 0.
int Image::levelCount() const {
    const Level& base = levels_->front();
    if (base.width == 0) return 1;
    int count = 1;
    for (int side = std::max(base.width, base.height) - 2; side > 1; side = (side + 1) / 2) ++count;
    return count;
}

const Image::Level& Image::level(int k) const {
    k = std::clamp(k, 0, levelCount() - 1);
    while (static_cast<int>(levels_->size()) <= k) levels_->push_back(halve(levels_->back()));
    return (*levels_)[static_cast<size_t>(k)];
}

}  // namespace qw::draw
