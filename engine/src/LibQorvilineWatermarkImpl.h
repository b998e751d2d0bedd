// The engine object's private record. Members are destroyed in reverse order:
// caches, tracks, shaper, output surface, text surface, font manager.
#pragma once

#include <memory>

#include "AnimationTrack.h"
#include "draw/FontManager.h"
#include "draw/Shaper.h"
#include "draw/Surface.h"
#include "render/ShapedBounds.h"
#include "render/TextImage.h"

class LibQorvilineWatermarkImpl {
public:
    std::shared_ptr<qw::draw::FontManager> fontMgr;
    std::shared_ptr<qw::draw::Surface> textSurface;    // the laid-out text, reused while its size holds
    std::shared_ptr<qw::draw::Surface> outputSurface;  // over the engine's `pixels`
    std::unique_ptr<qw::draw::Shaper> shaper;
    AnimationSet animSet;
    qw::render::TextImageCache textImage;         // the frame's text image while its key holds
    qw::render::ShapedBoundsCache shapedBounds;   // the shaped text's bounds for the second renderer
};
