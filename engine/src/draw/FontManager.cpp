#include "draw/FontManager.h"

#include <pango/pangofc-fontmap.h>

#include "draw/FontManagerState.h"

namespace qw::draw {

FontManager::State::~State() {
    if (fontMap) g_object_unref(fontMap);
    if (config) FcConfigDestroy(config);
}

PangoFontMap* FontManager::State::newFontMap() {
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // A map without a configuration of its own reads the process's current one, which is the one
    // the manager holds (setting it again would only clear the map's caches while it is filling them).
    if (map && !PANGO_IS_FC_FONT_MAP(map)) {
        g_object_unref(map);
        return nullptr;
    }
    return map;
}

PangoContext* FontManager::State::newContext(const std::string& families, float size) {
    if (faces.insert({families, size}).second && faces.size() > kMaxFaces) {
        if (PangoFontMap* fresh = newFontMap()) {
            g_object_unref(fontMap);
            fontMap = fresh;
            faces = {{families, size}};
        }
    }
    PangoContext* context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

FontManager::FontManager(std::unique_ptr<State> state) : state_(std::move(state)) {}
FontManager::~FontManager() = default;

std::shared_ptr<FontManager> FontManager::create() {
    auto state = std::make_unique<State>();
    // The process's one configuration (loaded once, with every installed font): loading a fresh
    // one per engine would read all configuration files and the font cache again each time.
    state->config = FcConfigReference(nullptr);
    if (!state->config) return nullptr;
    state->fontMap = State::newFontMap();
    if (!state->fontMap) return nullptr;
    return std::shared_ptr<FontManager>(new FontManager(std::move(state)));
}

}  // namespace qw::draw
