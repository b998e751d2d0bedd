/*
 * Answers the host's set-up, per-frame and preset calls for the effect: it registers the principal
 * class, declares the parameters from the first named set, reports the effect's properties and the
 * logo panel, and captures each frame's parameter values as encoded state. Every host API is
 * fetched from `_apiManager` at the moment it is needed, so a missing API only skips or fails that
 * one call. The preset popup's changes go through the bridges held by `cache_`, and the values
 * read back are written into the host's parameters.
 */
#include "QorviWatermarkPlugIn.h"

#include <utility>

#include "AppKit/NSWorkspace.h"
#include "Foundation/NSBundle.h"
#include "Foundation/StandardOutput.h"
#include "FxPlug/FxParameterCreationAPI_v5.h"
#include "FxPlug/FxParameterRetrievalAPI_v6.h"
#include "FxPlug/FxParameterSettingAPI_v6.h"
#include "FxPlug/FxPrincipal.h"
#include "LogoView.h"
#include "MetalDeviceCache.h"
#include "ParameterList.h"
#include "PresetValues.h"
#include "StateCapture.h"
#include "TestCellBridge.h"
#include "UpdateManager.h"
#include "WebSiteAddress.h"

namespace {

// The host finds the principal class by this name (the bundle's NSPrincipalClass).
const bool registered = FxPrincipal::registerPrincipalClass(
    "QorviWatermarkPlugIn", [](std::shared_ptr<PROAPIAccessing> apiManager) -> std::shared_ptr<FxTileableEffect> {
        // Builds each principal over the process's shared device cache through the one-argument
        // constructor.
        return std::make_shared<QorviWatermarkPlugIn>(std::move(apiManager));
    });

// The only parameter ID that gets a custom view, the logo panel.
constexpr uint32_t kPanelParameterID = 99;
// The popup whose changes load a preset; changes to any other parameter are ignored.
constexpr uint32_t kPresetParameterID = 600;

}  // namespace

QorviWatermarkPlugIn::QorviWatermarkPlugIn(std::shared_ptr<PROAPIAccessing> apiManager)
    : QorviWatermarkPlugIn(std::move(apiManager), MetalDeviceCache::shared()) {}

bool QorviWatermarkPlugIn::properties(std::shared_ptr<const FxProperties>* properties, NSErrorPtr* /*error*/) {
    if (properties) {
        *properties = std::make_shared<const FxProperties>(FxProperties{
            {"MayRemapTime", false},
            {"PixelTransformSupport", int32_t(3)},
            {"VariesWhenParamsAreStatic", false},
        });
    }
    return true;
}

bool QorviWatermarkPlugIn::addParametersWithError(NSErrorPtr* /*error*/) {
    // Without the creation API there is nothing to declare; the service goes on.
    const auto create = _apiManager->apiForProtocol<FxParameterCreationAPI_v5>();
    if (!create) return true;
    // The constructor always puts one named set in `ys_list`, so the defaults are only a guard for
    // an emptied list.
    const FxMyParaameter record = ys_list.empty() ? FxMyParaameter::defaultParameters() : ys_list.front().fx_P;
    // The two callbacks are the push buttons' actions: a new update check and the page of further
    // plug-ins.
    declareParameters(*create, record, {[this] { to_UpdateManagerWin(); }, [this] { more_excellent_app(); }});
    return true;
}

bool QorviWatermarkPlugIn::finishInitialSetup(NSErrorPtr* /*error*/) {
    // The check keeps itself alive until it is done.
    UpdateManager::init();
    return true;
}

std::shared_ptr<NSView> QorviWatermarkPlugIn::createViewForParameterID(uint32_t parameterID) {
    if (parameterID != kPanelParameterID) return nullptr;
    return LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
}

void QorviWatermarkPlugIn::to_UpdateManagerWin() { UpdateManager::init(); }

void QorviWatermarkPlugIn::more_excellent_app() {
    const auto bundle = NSBundle::bundleForClass("QorviWatermarkPlugIn");
    const auto base = bundle ? webSiteBaseAddress(*bundle) : std::nullopt;
    if (!base) return;
    // An address that does not parse as a URL opens nothing.
    if (const auto url = NSURL::URLWithString(*base + "/apps")) NSWorkspace::sharedWorkspace()->openURL(*url);
}

bool QorviWatermarkPlugIn::pluginState(FxPluginState* pluginState, CMTime renderTime, FxQuality /*quality*/,
                                       NSErrorPtr* error) {
    const auto retrieval = _apiManager->apiForProtocol<FxParameterRetrievalAPI_v6>();
    if (!retrieval) {
        NSSetError(error, NSError::withDescription("the host offers no FxParameterRetrievalAPI_v6"));
        return false;
    }
    // Encoding failures are only logged: `pluginState` is left as it was and the call still
    // succeeds.
    const FxMyParaameter record = captureParameters(*retrieval, renderTime);
    try {
        std::vector<uint8_t> state = FxMyParaameter::encodeState(record);
        if (pluginState) *pluginState = std::move(state);
    } catch (const ParameterStateError& failure) {
        writeLineToStandardOutput(std::string("编码失败: ") + failure.what());
    }
    return true;
}

bool QorviWatermarkPlugIn::parameterChanged(uint32_t parameterID, CMTime time, NSErrorPtr* /*error*/) {
    if (parameterID != kPresetParameterID) return true;
    const auto retrieval = _apiManager->apiForProtocol<FxParameterRetrievalAPI_v6>();
    if (!retrieval) return true;
    int32_t index = -1;
    // The result is not checked; an index left at -1 is rejected by the range test below.
    retrieval->getIntValue(&index, kPresetParameterID, time);
    const std::vector<std::string> presets = TestCellBridge::getALLPresets();
    // For example, with three presets the indices 0 to 2 pass, and 3 or -1 return without change.
    if (index < 0 || size_t(index) >= presets.size()) return true;
    const std::string& presetName = presets[size_t(index)];

    FxMyParaameter record = FxMyParaameter::defaultParameters();
    bool anyBridge = false;
    // Each bridge overwrites `record`, so the values of the last bridge visited are the ones
    // written.
    cache_.forEachBridge([&](const std::string&, TestCellBridge& bridge) {
        loadPresetAndReadBack(bridge, presetName, record);
        anyBridge = true;
    });
    // Before the first frame there is no bridge yet: a bridge of our own gives the preset's values,
    // so that a preset chosen early still shows once rendering starts.
    if (!anyBridge) {
        // This bridge is local and is dropped once its values are read back.
        TestCellBridge fresh;
        loadPresetAndReadBack(fresh, presetName, record);
    }
    // A missing setting API makes this return false, but the change is still reported as handled.
    applyPresetValues(record, time);
    return true;
}

bool QorviWatermarkPlugIn::applyPresetValues(const FxMyParaameter& record, CMTime time) {
    const auto setting = _apiManager->apiForProtocol<FxParameterSettingAPI_v6>();
    if (!setting) {
        writeLineToStandardOutput("设置预设 获取api 失败");
        return false;
    }
    writePresetValues(*setting, record, time);
    return true;
}
