// The effect's principal class: what the host calls to set the effect up, to capture the
// parameter values of each frame, to react to parameter changes and to render each frame.
//
// Its calls live in two files: QorviWatermarkPlugIn.cpp (set-up, parameter list, per-frame state,
// preset popup) and QorviWatermarkPlugIn_Render.cpp (the render calls over the device cache).
#pragma once

#include <memory>
#include <vector>

#include "FxMyParaameter.h"
#include "FxPlug/FxCustomParameterViewHost_v2.h"
#include "FxPlug/FxTileableEffect.h"
#include "Metal/MTLTypes.h"

class MetalDeviceCache;
class PROAPIAccessing;

// Registered with the host under the name "QorviWatermarkPlugIn" (QorviWatermarkPlugIn.cpp).
class QorviWatermarkPlugIn : public FxTileableEffect, public FxCustomParameterViewHost_v2 {
public:
    // initWithAPIManager: keeps the host's API manager, through which every host API is fetched at
    // each use, and the one named parameter set: an empty name and the default record.
    // The renders and preset changes use the process's one device cache.
    explicit QorviWatermarkPlugIn(std::shared_ptr<PROAPIAccessing> apiManager);
    // The same over a device cache of the caller's, which must outlive the principal (tests give
    // each principal a cache of its own, so that no bridge or item of another one shows).
    QorviWatermarkPlugIn(std::shared_ptr<PROAPIAccessing> apiManager, MetalDeviceCache& cache)
        : _apiManager(std::move(apiManager)), ys_list{{"", FxMyParaameter::defaultParameters()}}, cache_(cache) {}
    virtual ~QorviWatermarkPlugIn() = default;

    // --- set-up, parameter list, per-frame state, preset popup ---

    // "MayRemapTime" false, "PixelTransformSupport" 3, "VariesWhenParamsAreStatic" false, stored
    // when `properties` is given. Always succeeds.
    bool properties(std::shared_ptr<const FxProperties>* properties, NSErrorPtr* error);
    // Declares the 27 parameters of the parameter table (ParameterList.h). Always succeeds.
    bool addParametersWithError(NSErrorPtr* error);
    // Starts one update check that runs on by itself. Always succeeds.
    bool finishInitialSetup(NSErrorPtr* error);
    // A new information panel (200 x 60 points) for parameter 99; nothing for any other ID.
    std::shared_ptr<NSView> createViewForParameterID(uint32_t parameterID);
    // Push button 503: starts one more, independent update check.
    void to_UpdateManagerWin();
    // Push button 504: opens the web site's page of further plug-ins ("<base address>/apps") in
    // the browser when that is a valid address.
    void more_excellent_app();

    // The twenty value parameters at `renderTime` as the record's JSON. When encoding fails it
    // prints "编码失败: " with the reason, hands back nothing and still succeeds. Without the
    // host's retrieval API it fails with an error.
    bool pluginState(FxPluginState* pluginState, CMTime renderTime, FxQuality quality, NSErrorPtr* error);
    // For parameter 600 (the preset popup): loads the chosen preset into every engine bridge
    // (into a fresh bridge of its own when none exists yet), reads the values back from the last
    // one and writes them into the host's parameters. Any other parameter changes nothing.
    // Always succeeds.
    bool parameterChanged(uint32_t parameterID, CMTime time, NSErrorPtr* error);
    // Writes the record's 19 preset values into the host's parameters; false (after printing
    // "设置预设 获取api 失败") when the host offers no setting API.
    bool applyPresetValues(const FxMyParaameter& record, CMTime time);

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
    // destination. At the destination's render scale s the watermark is the full-size one scaled
    // by s: its lengths in pixels are multiplied by the vertical scale. False, with an error
    // object whose description says what failed, when the frame could not be drawn; the pooled
    // command queue is given back on every path.
    bool renderDestinationImage(const std::shared_ptr<FxImageTile>& destinationImage,
                                const FxImageTileList& sourceImages, const FxPluginState& pluginState,
                                CMTime renderTime, NSErrorPtr* error);
    // The Metal format of the tile's surface: "RGfA" 125, "BGRA" 80, anything else 115 (logged).
    static MTLPixelFormat pixelFormatOfTile(const FxImageTile& tile);

private:
    std::shared_ptr<PROAPIAccessing> _apiManager;
    std::vector<Ys_FxMyParaameter> ys_list;
    MetalDeviceCache& cache_;
};
