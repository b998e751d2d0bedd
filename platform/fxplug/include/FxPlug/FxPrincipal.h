// The principal classes of a service by name, and the service's start.
//
// A service registers its principal class from a static object of its own code:
//
//   static const bool registered = FxPrincipal::registerPrincipalClass(
//       "QorviWatermarkPlugIn", [](std::shared_ptr<PROAPIAccessing> apiManager) {
//           return std::make_shared<QorviWatermarkPlugIn>(std::move(apiManager));
//       });
//
// and its main sends startServicePrincipal, which runs the host on the session named on the
// command line and ends the process with the host's status.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class FxTileableEffect;
class PROAPIAccessing;

// initWithAPIManager: of a principal class.
using FxPrincipalFactory = std::function<std::shared_ptr<FxTileableEffect>(std::shared_ptr<PROAPIAccessing>)>;

class FxPrincipal {
public:
    // Registers `factory` under `className`; a second registration of a name is refused (false).
    static bool registerPrincipalClass(const std::string& className, FxPrincipalFactory factory);
    // The factory registered under `className`, or nothing.
    static std::optional<FxPrincipalFactory> principalClassNamed(const std::string& className);

    // Runs the host for the main bundle's NSPrincipalClass on the session named by the program's
    // only argument (the built-in default session without one), then ends the process: 0 when
    // the clip played, 1 when a frame failed to render, 2 when the session or the service could
    // not be set up.
    [[noreturn]] static void startServicePrincipal();
};
