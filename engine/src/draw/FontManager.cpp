#include "draw/FontManager.h"

#include <pango/pangofc-fontmap.h>

#include "draw/FontManagerState.h"

namespace qw::draw {

FontManager::State::~State() {
    if (fontMap) g_object_unref(fontMap);
    if (config) FcConfigDestroy(config);
}

PangoContext* FontManager::State::newContext() const {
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
    state->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // A map without a configuration of its own reads the process's current one, which is the one
    // above (setting it again would only clear the map's caches while it is filling them).
    if (!state->fontMap || !PANGO_IS_FC_FONT_MAP(state->fontMap)) return nullptr;
    return std::shared_ptr<FontManager>(new FontManager(std::move(state)));
}

}  // namespace qw::draw
