// The host's API manager over a parameter store: creation, retrieval and setting of parameters,
// with times turned into frame positions of a clip at `framesPerSecond`.
//
//   auto store = std::make_shared<ParameterStore>();
//   auto apis = std::make_shared<FxHostAPIManager>(store, 30.0);
//   auto principal = factory(apis);                     // initWithAPIManager:
#pragma once

#include <memory>
#include <string_view>

#include "CoreMedia/CMTime.h"
#include "FxHost/ParameterStore.h"
#include "FxPlug/PROAPIAccessing.h"

class FxHostAPIManager : public PROAPIAccessing {
public:
    FxHostAPIManager(std::shared_ptr<ParameterStore> store, double framesPerSecond);

    using PROAPIAccessing::apiForProtocol;
    std::shared_ptr<FxHostAPI> apiForProtocol(std::string_view protocolName) const override;

    // The clip's time of frame `frame` and the frame position of a time.
    static CMTime timeOfFrame(int64_t frame, double framesPerSecond);
    static double frameOfTime(CMTime time, double framesPerSecond);

private:
    std::shared_ptr<FxHostAPI> creation_;
    std::shared_ptr<FxHostAPI> retrieval_;
    std::shared_ptr<FxHostAPI> setting_;
};
