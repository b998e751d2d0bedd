// Draws the installer's two template thumbnails at build time: a sample frame (a dusk gradient
// with a horizon band) with the watermark rendered over it by the engine library, written as PNG.
//
//   QorviThumbnails <output.png> <width> <height>
//
// The picture depends only on the size and the fonts installed, so the bundle's thumbnails look
// like what the effect draws.
#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "LibQorvilineWatermark.h"

namespace {

// The sizes a thumbnail may have: enough for a large preview, small enough to stay cheap.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 4096;

struct GradientStop {
    double offset, r, g, b;
};
// Top to bottom: evening sky, a bright horizon, dark ground.
constexpr GradientStop kSky[] = {
    {0.0, 0.10, 0.16, 0.36}, {0.55, 0.86, 0.52, 0.36}, {0.62, 0.98, 0.80, 0.55}, {0.64, 0.16, 0.20, 0.22},
    {1.0, 0.06, 0.08, 0.10},
};

bool parseSide(std::string_view text, int& side) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
    return ec == std::errc() && end == text.data() + text.size() && side >= kMinSide && side <= kMaxSide;
}

void paintSampleFrame(cairo_t* cr, int height) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    for (const auto& stop : kSky) cairo_pattern_add_color_stop_rgb(sky, stop.offset, stop.r, stop.g, stop.b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
}

// The engine's single mark across the middle of the frame, sized to the frame's height.
void paintWatermark(cairo_t* cr, int width, int height) {
    LibQorvilineWatermark engine;
    engine.text = "Qorvi水印";
    engine.color = {255, 255, 255, 255};
    engine.strokeColor = {40, 40, 40, 255};
    engine.setLayoutType(0);
    engine.setValue("width", width);
    engine.setValue("height", height);
    engine.setValue("fontSize", height / 5.0);
    engine.setValue("opacity", 0.85);
    engine.setValue("letterSpacing", 0);
    engine.setValue("posX", 0.12);
    engine.setValue("posY", 0.3);
    engine.setValue("rotation", -12.0 / 360.0);
    engine.setStrokeWidth(height / 90.0f);
    engine.render();
    if (engine.pixels.size() != static_cast<size_t>(width) * height * 4) return;
    // The engine's pixels are premultiplied BGRA rows of width x 4 bytes: Cairo's ARGB32.
    cairo_surface_t* mark = cairo_image_surface_create_for_data(engine.pixels.data(), CAIRO_FORMAT_ARGB32,
                                                                width, height, width * 4);
    cairo_set_source_surface(cr, mark, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(mark);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 4 || !parseSide(argv[2], width) || !parseSide(argv[3], height)) {
        std::fprintf(stderr, "usage: QorviThumbnails <output.png> <width> <height> (sides %d..%d)\n", kMinSide,
                     kMaxSide);
        return 2;
    }
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(frame);
    int status = 0;
    try {
        paintSampleFrame(cr, height);
        paintWatermark(cr, width, height);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "QorviThumbnails: the watermark could not be drawn: %s\n", e.what());
        status = 1;
    }
    cairo_destroy(cr);
    if (status == 0 && cairo_surface_write_to_png(frame, argv[1]) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "QorviThumbnails: cannot write %s\n", argv[1]);
        status = 1;
    }
    cairo_surface_destroy(frame);
    return status;
}
