// A rendered surface as the picture the host writes out as a frame.
#pragma once

#include "FxHost/PngImage.h"

class IOSurface;

// The surface's pixels as a straight-alpha 8-bit picture: colours are divided by alpha, clamped
// to 0..1 and rounded to the nearest step.
RgbaImage pictureOfSurface(const IOSurface& surface);
