/*
 * Copies the engine's drawing fields into a FrameValues, one engine member for each FrameValues
 * member, so the render code reads the copy and not the engine object itself.
 */
#include "render/FrameValues.h"

namespace qw::render {

FrameValues frameValues(const LibQorvilineWatermark& engine) {
    // Designated initialisers must follow the member order declared in FrameValues.
    return {.text = engine.text,
            .fontName = engine.fontName,
            .fontSize = engine.fontSize,
            .fontSizeScale = engine.fontSizeScale,
            .color = engine.color,
            .opacity = engine.opacity,
            .letterSpacing = engine.letterSpacing,
            .strokeWidth = engine.strokeWidth,
            .strokeColor = engine.strokeColor,
            .width = engine.width,
            .height = engine.height,
            .layout = engine.layout,
            .posX = engine.posX,
            .posY = engine.posY,
            .rotation = engine.rotation,
            .blobSpacing = engine.blobSpacing,
            .blobOffsetFactor = engine.blobOffsetFactor};
}

}  // namespace qw::render
