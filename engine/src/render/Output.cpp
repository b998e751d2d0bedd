#include "render/Output.h"

#include <stdexcept>
#include <string>

#include "draw/Canvas.h"

namespace qw::render {

namespace {

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

draw::Surface* prepareOutput(std::shared_ptr<draw::Surface>& surface, std::vector<uint8_t>& pixels, int32_t w,
                             int32_t h) {
    if (w <= 0 || h <= 0) {
        surface.reset();
        pixels.clear();
        return nullptr;
    }
    if (w > draw::Surface::kMaxDimension || h > draw::Surface::kMaxDimension)
        throw std::runtime_error("Output size " + sizeText(w, h) + " is too large (at most " +
                                 std::to_string(draw::Surface::kMaxDimension) + " pixels a side)");
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // The buffer is a public member: if anyone resized it the surface must follow its memory.
    const bool current = surface && surface->width() == w && surface->height() == h && pixels.size() == bytes &&
                         reinterpret_cast<uint8_t*>(surface->row(0)) == pixels.data();
    if (!current) {
        surface.reset();
        pixels.resize(bytes);
        surface = draw::Surface::wrapPixels(pixels.data(), w, h, static_cast<size_t>(w) * 4);
        if (!surface) throw std::runtime_error("Failed to create the output surface of " + sizeText(w, h) + " pixels");
    }
    draw::Canvas(*surface).clear();
    return surface.get();
}

}  // namespace qw::render
