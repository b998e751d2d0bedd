// The render layer: both renderers draw one frame from its values, through the text image that
// the implementation record caches, into the output surface over the engine's `pixels`.
#pragma once

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"

namespace qw::render {

// The engine's record with its font manager; throws std::runtime_error without one.
LibQorvilineWatermarkImpl& recordWithFonts(const LibQorvilineWatermark& engine);

}  // namespace qw::render
