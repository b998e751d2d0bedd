// The values one frame is drawn from, taken from the engine object once its tracks are evaluated:
// the render layer reads only these, so the flow runs one way (tracks, frame values, text image,
// marks).
#pragma once

#include <cstdint>
#include <string>

#include "LibQorvilineWatermark.h"

namespace qw::render {

struct FrameValues {
    std::string text;
    std::string fontName;
    float fontSize = 0;
    float fontSizeScale = 1;
    WatermarkColor color{};
    float opacity = 0;
    float letterSpacing = 0;
    float strokeWidth = 0;
    WatermarkColor strokeColor{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t layout = 0;
    float posX = 0;
    float posY = 0;
    float rotation = 0;  // degrees
    float blobSpacing = 0;
    float blobOffsetFactor = 0;
};

FrameValues frameValues(const LibQorvilineWatermark& engine);

}  // namespace qw::render
