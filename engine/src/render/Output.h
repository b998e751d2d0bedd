// The output surface over the engine's pixel buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/Surface.h"

namespace qw::render {

// The cached surface over `pixels`, cleared, sized width x height; `pixels` is resized only with
// the size. Null, with `pixels` emptied, when the size is 0 or below. Throws std::runtime_error
// when the size is too large for a surface.
draw::Surface* prepareOutput(std::shared_ptr<draw::Surface>& surface, std::vector<uint8_t>& pixels, int32_t width,
                             int32_t height);

}  // namespace qw::render
