// The effect's principal class: what the host calls to set the effect up, to capture the
// parameter values of each frame, to react to parameter changes and to render each frame.
//
// Its calls live in two files: QorviWatermarkPlugIn.cpp (set-up, parameter list, per-frame state,
// preset popup) and QorviWatermarkPlugIn_Render.cpp (the render calls over the device cache).
#pragma once

#include <memory>

#include "FxPlug/FxTileableEffect.h"
#include "Metal/MTLTypes.h"

class PROAPIAccessing;

class QorviWatermarkPlugIn {
public:
    // initWithAPIManager: keeps the host's API manager, through which every host API is fetched at
    // each use.
    explicit QorviWatermarkPlugIn(std::shared_ptr<PROAPIAccessing> apiManager)
        : _apiManager(std::move(apiManager)) {}
    virtual ~QorviWatermarkPlugIn() = default;

    // --- set-up, parameter list, per-frame state, preset popup ---

    // --- render ---

    // The output covers exactly the first source image: its imagePixelBounds.
    bool destinationImageRect(FxRect* destinationImageRect, const FxImageTileList& sourceImages,
                              const std::shared_ptr<FxImageTile>& destinationImage, const FxPluginState& pluginState,
                              CMTime renderTime, NSErrorPtr* error);
    // Each destination tile needs the same tile of the source.
    bool sourceTileRect(FxRect* sourceTileRect, uint32_t sourceImageIndex, const FxImageTileList& sourceImages,
                        const FxRect& destinationTileRect, const std::shared_ptr<FxImageTile>& destinationImage,
                        const FxPluginState& pluginState, CMTime renderTime, NSErrorPtr* error);
    // Draws the frame: the watermark of the decoded state (defaults when it cannot be decoded) at
    // the frame index of `renderTime`, composited over the first source image into the
    // destination. False, with an error object whose description says what failed, when the
    // frame could not be drawn; the pooled command queue is given back on every path.
    bool renderDestinationImage(const std::shared_ptr<FxImageTile>& destinationImage,
                                const FxImageTileList& sourceImages, const FxPluginState& pluginState,
                                CMTime renderTime, NSErrorPtr* error);
    // The Metal format of the tile's surface: "RGfA" 125, "BGRA" 80, anything else 115 (logged).
    static MTLPixelFormat pixelFormatOfTile(const FxImageTile& tile);

private:
    std::shared_ptr<PROAPIAccessing> _apiManager;
};
