// The output surface over the engine's pixel buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/Surface.h"

namespace qw::render {

// The most pixels an output may have (several times 8K UHD); a larger one cannot be made.
inline constexpr int64_t kMaxOutputPixels = int64_t{1} << 27;

// The cached surface over `pixels`, cleared, sized width x height; `pixels` is resized only with
// the size. Null, with `pixels` emptied, when the output cannot be made: a side of 0 or below or
// above 32767 pixels, more than kMaxOutputPixels pixels, or a surface that cannot be created.
draw::Surface* prepareOutput(std::shared_ptr<draw::Surface>& surface, std::vector<uint8_t>& pixels, int32_t width,
                             int32_t height);

}  // namespace qw::render
