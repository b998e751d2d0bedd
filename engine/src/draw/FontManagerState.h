// Inside of the font manager, for the drawing module's own files only.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <set>
#include <string>
#include <utility>

#include "draw/FontManager.h"

namespace qw::draw {

struct FontManager::State {
    FcConfig* config = nullptr;       // owned
    PangoFontMap* fontMap = nullptr;  // owned; keeps the loaded faces between layouts
    // The family lists and sizes the font map has served. The map keeps what each of them makes
    // (font patterns, fontsets, fonts with their glyph caches) for as long as it lives, so a clip
    // whose size or font changes every frame would grow without end: past kMaxFaces a fresh map
    // takes over, and the old one goes with the last layout that uses it.
    static constexpr size_t kMaxFaces = 64;
    std::set<std::pair<std::string, float>> faces;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    // A fresh context over the font map for text in `families` (a comma-separated list, empty
    // for the default) at `size`: glyphs at fractional positions, no hinting, grey anti-aliasing,
    // so that a layout measures the same at every size and position. Null when no font map can
    // be made.
    PangoContext* newContext(const std::string& families, float size);
    // A font map over the process's configuration, or null.
    static PangoFontMap* newFontMap();
};

}  // namespace qw::draw
