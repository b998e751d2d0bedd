/*
 * A one-entry cache: it reshapes only when the text, size or width differ from the last call, and
 * it keeps an empty result too.
 */
#include "render/ShapedBounds.h"

namespace qw::render {

std::optional<draw::Rect> ShapedBoundsCache::shape(const draw::Shaper& shaper, const std::string& text, float size,
                                                   float width) {
    Key wanted{text, size, width};
    if (key && *key == wanted) return bounds;
    bounds = shaper.shape(text, size, width);
    key = std::move(wanted);
    return bounds;
}

}  // namespace qw::render
