// White-box access to an engine object's tracks, for tests of the facade.
#pragma once

#include <string>

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"

inline AnimationSet& tracksOf(LibQorvilineWatermark& engine) { return engine.impl->animSet; }

inline const AnimationTrack& trackOf(LibQorvilineWatermark& engine, const std::string& name) {
    return engine.impl->animSet.tracks.at(name);
}
