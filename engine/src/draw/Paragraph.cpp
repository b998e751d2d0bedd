/*
 * Wraps one Pango layout in one text style. The constructor builds the layout and sets
 * justification and letter spacing. layout() measures the unwrapped width, then applies a wrap
 * width only when it is narrower than that. paint() draws onto the canvas's cairo surface under
 * the canvas transform, either filling the text through Pango or stroking the glyph outlines. A
 * size not above 0 makes layout() and paint() return at once, so the widths and height stay 0.
 */
#include "draw/Paragraph.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <cairo-ft.h>

#include <climits>
#include <cmath>
#include <optional>

#include "draw/Canvas.h"
#include "draw/FontManagerState.h"
#include "draw/Surface.h"
#include "draw/SurfaceState.h"
#include "draw/TextLayout.h"

namespace qw::draw {

namespace {

// Colour glyphs (emoji) are pictures, not outlines: tracing their pixels would give a staircase
// around each one, so the outline leaves them out and the fill draws them.
bool hasColourGlyphs(PangoFont* font) {
    // Fonts not backed by cairo are treated as having no colour glyphs.
    if (!PANGO_IS_CAIRO_FONT(font)) return false;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    // Only FreeType scaled fonts expose a face to inspect; any other font type counts as having no
    // colour glyphs.
    if (!scaled || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return false;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    if (!face) return false;
    const bool colour = FT_HAS_COLOR(face);
    // The face is unlocked before returning, so each lock is paired with an unlock.
    cairo_ft_scaled_font_unlock_face(scaled);
    return colour;
}

// The outlines of the layout's glyphs, without colour glyphs, with the layout's top left at (x, y).
void outlinePath(cairo_t* cr, PangoLayout* layout, double x, double y) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        // Inside do-while, continue jumps to the loop condition, so the iterator still advances. A
        // null run marks the end of a line.
        if (!run || hasColourGlyphs(run->item->analysis.font)) continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        const double baseline = static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        // glyph_string_path traces from the current point on the baseline, so each run starts at
        // its logical left edge on its line's baseline.
        cairo_move_to(cr, x + static_cast<double>(logical.x) / PANGO_SCALE, y + baseline);
        pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

}  // namespace

struct Paragraph::State {
    LayoutHandle layout;
    uint32_t argb = 0;
    bool visible = false;
    std::optional<Paint> foreground;
};

Paragraph::Paragraph(const FontManager& fonts, const ParagraphStyle& paragraphStyle, const TextStyle& textStyle,
                     const char* text)
    : state_(std::make_unique<State>()) {
    state_->argb = textStyle.argb;
    state_->visible = textStyle.size > 0;
    // An invisible paragraph still gets a layout, but at size 1 instead of its own size.
    state_->layout = newTextLayout(fonts, textStyle.families, state_->visible ? textStyle.size : 1.0f, text);
    PangoLayout* layout = state_->layout.get();
    pango_layout_set_justify(layout, paragraphStyle.justified);
    // A zero or non-finite spacing leaves the layout's attributes untouched.
    if (textStyle.letterSpacing != 0 && std::isfinite(textStyle.letterSpacing)) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(toPangoUnits(textStyle.letterSpacing)));
        pango_layout_set_attributes(layout, attrs);
        // The layout keeps its own reference to the list, so this drops only the local one.
        pango_attr_list_unref(attrs);
    }
}

Paragraph::~Paragraph() = default;

void Paragraph::layout(float width) {
    if (!state_->visible) return;
    PangoLayout* layout = state_->layout.get();
    // A width of -1 turns wrapping off, which also clears any width set by an earlier call, so the
    // extents give the single-line width.
    pango_layout_set_width(layout, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    maxIntrinsicWidth_ = static_cast<float>(logical.width) / PANGO_SCALE;
    const int units = wrapWidthUnits(width);
    // For example, text 200 pixels wide is left unwrapped by layout(320) but wrapped by
    // layout(100). A negative result from wrapWidthUnits never wraps.
    if (units >= 0 && units < logical.width) {
        pango_layout_set_width(layout, units);
        pango_layout_get_extents(layout, nullptr, &logical);
    }
    height_ = static_cast<float>(logical.height) / PANGO_SCALE;
}

void Paragraph::setForegroundPaint(const Paint& paint) { state_->foreground = paint; }

void Paragraph::paint(Canvas& canvas, float x, float y) const {
    if (!state_->visible) return;
    // Each paint creates its own cairo context and destroys it at the end.
    cairo_t* cr = cairo_create(canvas.surface().state().surface);
    const Transform& t = canvas.transform();
    const cairo_matrix_t matrix{t.a, t.b, t.c, t.d, t.e, t.f};
    cairo_set_matrix(cr, &matrix);
    // A foreground paint wins. Otherwise a default Paint, which fills with antialiasing, carries
    // the style's colour.
    const Paint paint = state_->foreground.value_or(Paint{.argb = state_->argb});
    const uint32_t c = paint.argb;
    // Straight ARGB is split into components divided by 255. For example, 0xFFFF0000 becomes red
    // 1, green 0, blue 0, alpha 1.
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
    cairo_set_antialias(cr, paint.antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    if (paint.style == Paint::Style::Stroke) {
        outlinePath(cr, state_->layout.get(), x, y);
        cairo_set_line_width(cr, paint.strokeWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, state_->layout.get());
    }
    cairo_destroy(cr);
}

}  // namespace qw::draw
