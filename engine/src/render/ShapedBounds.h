// The second renderer's shaped-text bounds, kept while the text, size and wrap width hold.
#pragma once

#include <optional>
#include <string>

#include "draw/Paint.h"
#include "draw/Shaper.h"

namespace qw::render {

struct ShapedBoundsCache {
    struct Key {
        std::string text;
        float size = 0;
        float width = 0;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key;
    std::optional<draw::Rect> bounds;

    // The bounds of `text` shaped at `size`, wrapped at `width`; nothing when no glyph shows.
    std::optional<draw::Rect> shape(const draw::Shaper& shaper, const std::string& text, float size, float width);
};

}  // namespace qw::render
