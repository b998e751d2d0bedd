// The effect's principal class: what the host calls to set the effect up, to capture the
// parameter values of each frame, to react to parameter changes and to render each frame.
//
// Its calls live in two files: QorviWatermarkPlugIn.cpp (set-up, parameter list, per-frame state,
// preset popup) and QorviWatermarkPlugIn_Render.cpp (the render calls over the device cache).
#pragma once

#include <memory>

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

private:
    std::shared_ptr<PROAPIAccessing> _apiManager;
};
