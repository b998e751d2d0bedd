// Pango layouts made the same way for the paragraph and the shaper (drawing module only).
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/FontManager.h"

namespace qw::draw {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
using LayoutHandle = std::unique_ptr<PangoLayout, GObjectUnref>;

// A layout of `text` (UTF-8, invalid bytes replaced; a zero byte ends it) in a fresh context of
// the font manager, with the families in order (none: the default family; a name holding a comma
// names no installed family and is passed over), `size` pixels,
// wrapping words then characters, not yet limited in width.
LayoutHandle newTextLayout(const FontManager& fonts, const std::vector<std::string>& families, float size,
                           std::string_view text);

// Pixels to Pango units, clamped to the int range.
int toPangoUnits(float pixels);

// The wrap width in Pango units, or -1 for no wrapping (infinite or too wide to express).
int wrapWidthUnits(float width);

}  // namespace qw::draw
