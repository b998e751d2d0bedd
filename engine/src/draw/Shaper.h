// Shapes UTF-8 text left to right at a width and reports the bounds of the shaped glyphs.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "draw/Paint.h"

namespace qw::draw {

class FontManager;

class Shaper {
public:
    // A shaper whose fonts come from `fonts` (the default family, then fallback per character),
    // or null when it cannot be made.
    static std::unique_ptr<Shaper> make(std::shared_ptr<FontManager> fonts);

    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // Shapes `text` at `size` pixels, left to right, wrapped at `width` (infinite: no wrapping)
    // between words only (a word wider than `width` stays whole on its own line),
    // and returns the box the glyphs' ink covers with the first line's top at 0; nothing when
    // no glyph shows (empty text, size not above 0).
    std::optional<Rect> shape(std::string_view text, float size, float width) const;

private:
    explicit Shaper(std::shared_ptr<FontManager> fonts);
    std::shared_ptr<FontManager> fonts_;
};

}  // namespace qw::draw
