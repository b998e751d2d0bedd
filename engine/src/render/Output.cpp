/*
 * Keeps one surface over the engine's pixel vector and rebuilds it only when the size or the
 * vector's memory changes. The surface is cleared on each call, and on any failure both the
 * surface and the pixels are dropped.
 */
#include "render/Output.h"

#include "draw/Canvas.h"

namespace qw::render {

namespace {

bool canBeMade(int32_t w, int32_t h) {
    return w > 0 && h > 0 && w <= draw::Surface::kMaxDimension && h <= draw::Surface::kMaxDimension &&
           int64_t{w} * int64_t{h} <= kMaxOutputPixels;
}

draw::Surface* without(std::shared_ptr<draw::Surface>& surface, std::vector<uint8_t>& pixels) {
    surface.reset();
    pixels.clear();
    return nullptr;
}

}  // namespace

draw::Surface* prepareOutput(std::shared_ptr<draw::Surface>& surface, std::vector<uint8_t>& pixels, int32_t w,
                             int32_t h) {
    if (!canBeMade(w, h)) return without(surface, pixels);
    // Four bytes a pixel; canBeMade caps w x h at 2^27, so at most 512 MiB.
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // The buffer is a public member: if anyone resized it the surface must follow its memory.
    const bool current = surface && surface->width() == w && surface->height() == h && pixels.size() == bytes &&
                         reinterpret_cast<uint8_t*>(surface->row(0)) == pixels.data();
    if (!current) {
        // Releases the old surface before resize can move the memory it points into.
        surface.reset();
        pixels.resize(bytes);
        surface = draw::Surface::wrapPixels(pixels.data(), w, h, static_cast<size_t>(w) * 4);
        if (!surface) return without(surface, pixels);
    }
    draw::Canvas(*surface).clear();
    return surface.get();
}

}  // namespace qw::render
