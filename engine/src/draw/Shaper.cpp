/*
 * Measures the ink box of text. make() refuses a null font manager. shape() builds a layout with
 * the default families, forces left-to-right direction and word-only wrapping, and converts
 * Pango's ink extents to pixels.
 */
#include "draw/Shaper.h"

#include "draw/FontManager.h"
#include "draw/TextLayout.h"

namespace qw::draw {

Shaper::Shaper(std::shared_ptr<FontManager> fonts) : fonts_(std::move(fonts)) {}
Shaper::~Shaper() = default;

std::unique_ptr<Shaper> Shaper::make(std::shared_ptr<FontManager> fonts) {
    if (!fonts) return nullptr;
    return std::unique_ptr<Shaper>(new Shaper(std::move(fonts)));
}

std::optional<Rect> Shaper::shape(std::string_view text, float size, float width) const {
    // Writing !(size > 0) also rejects a NaN size.
    if (!(size > 0) || text.empty()) return std::nullopt;
    LayoutHandle layout = newTextLayout(*fonts_, {}, size, text);
    pango_context_set_base_dir(pango_layout_get_context(layout.get()), PANGO_DIRECTION_LTR);
    pango_layout_set_auto_dir(layout.get(), FALSE);
    // The layout must be told the context changed for the new base direction to take effect.
    pango_layout_context_changed(layout.get());
    // Lines break between words only: a word wider than the width stays whole on its own line.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
    pango_layout_set_width(layout.get(), wrapWidthUnits(width));
    PangoRectangle ink;
    pango_layout_get_extents(layout.get(), &ink, nullptr);
    // Text made only of spaces has no ink, so it also yields nothing.
    if (ink.width <= 0 || ink.height <= 0) return std::nullopt;
    const float scale = 1.0f / PANGO_SCALE;
    return Rect{ink.x * scale, ink.y * scale, (ink.x + ink.width) * scale, (ink.y + ink.height) * scale};
}

}  // namespace qw::draw
