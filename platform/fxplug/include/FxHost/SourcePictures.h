// The pictures the host feeds the principal as source frames, drawn into a tile's surface at
// the tile's size: the moving test bars, one solid colour, or the PNG files of a folder (frame
// n shows file n, the files repeat from the first when the clip is longer; each is scaled to
// the tile with the nearest pixel). Surfaces hold premultiplied colour.
#pragma once

#include <cstdint>

#include "FxHost/PngImage.h"
#include "FxHost/Session.h"

class IOSurface;

class SourcePictures {
public:
    SourcePictures(SessionSource source, double framesPerSecond);

    // Draws frame `frame` over the whole surface (BGRA, RGhA or RGfA). Raises PngError naming
    // the file when a source file cannot be read, is larger than pngFileLimit of the source's
    // picture size or holds a picture of another size.
    void draw(int64_t frame, IOSurface& surface) const;

    // The bars of frame `frame` at (x, y) of a width x height picture, opaque.
    static FxHostColor barsColour(int64_t frame, double framesPerSecond, int32_t x, int32_t y, int32_t width,
                                  int32_t height);

private:
    SessionSource source_;
    double fps_;
};

// Writes a straight-alpha picture into a surface of any known format (premultiplying), scaled
// to the surface with the nearest pixel.
void drawPicture(const RgbaImage& picture, IOSurface& surface);
