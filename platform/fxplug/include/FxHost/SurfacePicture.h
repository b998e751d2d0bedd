// A rendered surface as the picture the host writes out as a frame.
#pragma once

#include "FxHost/PngImage.h"

class IOSurface;

// The surface's pixels as a straight-alpha 8-bit picture: colours are divided by alpha, clamped
// to 0..1 and rounded to the nearest step. Float pixels take the processor's widest vectors
// where it has them, for the same bytes.
RgbaImage pictureOfSurface(const IOSurface& surface);

namespace surface_picture_detail {

// For tests: the conversion with the vector instructions every x86-64 processor has, or with the
// best this one has.
enum class Instructions { Baseline, Best };
RgbaImage pictureOfSurface(const IOSurface& surface, Instructions instructions);

}  // namespace surface_picture_detail
