#include "draw/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "draw/FontManagerState.h"

namespace qw::draw {

int toPangoUnits(float pixels) {
    const double units = std::round(static_cast<double>(pixels) * PANGO_SCALE);
    if (!(units > INT_MIN)) return INT_MIN + 1;
    return static_cast<int>(std::min(units, static_cast<double>(INT_MAX)));
}

int wrapWidthUnits(float width) {
    if (!std::isfinite(width)) return -1;
    if (width <= 0) return 0;
    const double units = std::round(static_cast<double>(width) * PANGO_SCALE);
    return units >= INT_MAX ? -1 : static_cast<int>(units);
}

LayoutHandle newTextLayout(const FontManager& fonts, const std::vector<std::string>& families, float size,
                           std::string_view text) {
    // The layout library reads a family name as a comma-separated list of names. A name is one
    // family, commas included, and no installed family's name holds a comma: such a name is one
    // that no font carries, and falls back as any unknown name does (read as a list, a name of
    // many commas would also make the font lookup try each piece).
    std::string familyList;
    for (const std::string& family : families) {
        if (family.find(',') != std::string::npos) continue;
        if (!familyList.empty()) familyList += ',';
        familyList += family;
    }
    PangoContext* context = fonts.state().newContext(familyList, size);
    LayoutHandle layout(pango_layout_new(context));
    g_object_unref(context);  // the layout holds its own reference

    PangoFontDescription* description = pango_font_description_new();
    if (!familyList.empty()) pango_font_description_set_family(description, familyList.c_str());
    pango_font_description_set_absolute_size(description, std::max(1, toPangoUnits(size)));
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);

    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout.get(), valid, -1);
    g_free(valid);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    return layout;
}

}  // namespace qw::draw
