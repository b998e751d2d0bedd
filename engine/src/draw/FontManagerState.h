// Inside of the font manager, for the drawing module's own files only.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include "draw/FontManager.h"

namespace qw::draw {

struct FontManager::State {
    FcConfig* config = nullptr;     // owned
    PangoFontMap* fontMap = nullptr;  // owned; keeps the loaded faces between layouts

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    // A fresh context over the font map: glyphs at fractional positions, no hinting, grey
    // anti-aliasing, so that a layout measures the same at every size and position.
    PangoContext* newContext() const;
};

}  // namespace qw::draw
