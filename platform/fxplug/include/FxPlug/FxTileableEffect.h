// The protocol of an effect's principal: what the host calls to set the effect up, to capture
// its parameter values for a frame, to learn which pixels a frame needs and to render it.
//
// The host's order: properties, addParametersWithError, finishInitialSetup once; then for every
// frame pluginState, destinationImageRect, sourceTileRect and renderDestinationImage, the last
// three with the state that pluginState gave; parameterChanged whenever the user changes a
// parameter. Any of these may be called on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CoreMedia/CMTime.h"
#include "Foundation/NSError.h"

class FxImageTile;
struct FxRect;

// The answers of `properties`: numbers holding a boolean or an integer, by key.
using FxPropertyValue = std::variant<bool, int32_t>;
using FxProperties = std::map<std::string, FxPropertyValue>;

// The bytes a principal captures for one frame; the host hands them back unchanged to the
// render calls of that frame. Nothing: the principal gave none.
using FxPluginState = std::optional<std::vector<uint8_t>>;

using FxQuality = uint32_t;

using FxImageTileList = std::vector<std::shared_ptr<FxImageTile>>;

class FxTileableEffect {
public:
    virtual ~FxTileableEffect() = default;

    // Stores the effect's properties through `properties` when it is given.
    virtual bool properties(std::shared_ptr<const FxProperties>* properties, NSErrorPtr* error) = 0;
    virtual bool addParametersWithError(NSErrorPtr* error) = 0;
    virtual bool finishInitialSetup(NSErrorPtr* error) = 0;

    // Leaves `pluginState` untouched when there is nothing to hand back.
    virtual bool pluginState(FxPluginState* pluginState, CMTime renderTime, FxQuality quality,
                             NSErrorPtr* error) = 0;
    virtual bool destinationImageRect(FxRect* destinationImageRect, const FxImageTileList& sourceImages,
                                      const std::shared_ptr<FxImageTile>& destinationImage,
                                      const FxPluginState& pluginState, CMTime renderTime, NSErrorPtr* error) = 0;
    virtual bool sourceTileRect(FxRect* sourceTileRect, uint32_t sourceImageIndex,
                                const FxImageTileList& sourceImages, const FxRect& destinationTileRect,
                                const std::shared_ptr<FxImageTile>& destinationImage,
                                const FxPluginState& pluginState, CMTime renderTime, NSErrorPtr* error) = 0;
    // False with an error object when the frame could not be rendered.
    virtual bool renderDestinationImage(const std::shared_ptr<FxImageTile>& destinationImage,
                                        const FxImageTileList& sourceImages, const FxPluginState& pluginState,
                                        CMTime renderTime, NSErrorPtr* error) = 0;

    virtual bool parameterChanged(uint32_t parameterID, CMTime time, NSErrorPtr* error) = 0;
};
