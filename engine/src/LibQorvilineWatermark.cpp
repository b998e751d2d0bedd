#include "LibQorvilineWatermark.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "LibQorvilineWatermarkImpl.h"
#include "SaturatingCast.h"

namespace {

using Engine = LibQorvilineWatermark;

// The values a fresh engine starts from, in the order they are set.
constexpr std::array<std::pair<WatermarkParam, double>, 11> kInitialTracks{{
    {WatermarkParam::Width, 400},
    {WatermarkParam::Height, 300},
    {WatermarkParam::FontSize, 40},
    {WatermarkParam::Opacity, 0.28f},  // the single-precision 0.28, as the member holds it
    {WatermarkParam::PosX, 0.5},
    {WatermarkParam::PosY, 0.5},
    {WatermarkParam::Rotation, 0},
    {WatermarkParam::LetterSpacing, 0},
    {WatermarkParam::FontSizeScale, 1},
    {WatermarkParam::StrokeWidth, 0},
    {WatermarkParam::FontSizeScaleSwings, 0},
}};

// How a track's value becomes its member.
using Store = void (*)(Engine&, double);

template <int32_t Engine::*member>
void truncated(Engine& engine, double value) {
    engine.*member = qw::truncateToInt32(value);
}
template <float Engine::*member>
void single(Engine& engine, double value) {
    engine.*member = static_cast<float>(value);
}
// Tracks hold rotation in turns; the member is in degrees.
template <float Engine::*member>
void turnsToDegrees(Engine& engine, double value) {
    engine.*member = static_cast<float>(value * 360);
}

// The tracks that syncFromAnimSet evaluates, in evaluation order. "fontSizeScaleSwings" is left
// to the renderer; "layout" and "strokeColor" are plain members.
constexpr std::array<std::pair<WatermarkParam, Store>, 12> kSyncedTracks{{
    {WatermarkParam::Width, truncated<&Engine::width>},
    {WatermarkParam::Height, truncated<&Engine::height>},
    {WatermarkParam::FontSize, single<&Engine::fontSize>},
    {WatermarkParam::Opacity, single<&Engine::opacity>},
    {WatermarkParam::PosX, single<&Engine::posX>},
    {WatermarkParam::PosY, single<&Engine::posY>},
    {WatermarkParam::Rotation, turnsToDegrees<&Engine::rotation>},
    {WatermarkParam::LetterSpacing, single<&Engine::letterSpacing>},
    {WatermarkParam::BlobSpacing, single<&Engine::blobSpacing>},
    {WatermarkParam::BlobOffsetFactor, single<&Engine::blobOffsetFactor>},
    {WatermarkParam::FontSizeScale, single<&Engine::fontSizeScale>},
    {WatermarkParam::StrokeWidth, single<&Engine::strokeWidth>},
}};

const AnimationTrack* findTrack(const LibQorvilineWatermarkImpl* impl, const std::string& name) {
    if (!impl) return nullptr;
    const auto found = impl->animSet.tracks.find(name);
    return found == impl->animSet.tracks.end() ? nullptr : &found->second;
}

// The track's motion parameters with "speed" replaced; throws the JSON library's type error when
// the stored parameters are neither null nor an object.
nlohmann::json withSpeed(const AnimationTrack* track, double speed) {
    nlohmann::json params = track ? track->funcParams : nlohmann::json();
    params["speed"] = speed;
    return params;
}

}  // namespace

LibQorvilineWatermark::LibQorvilineWatermark() : impl(std::make_unique<LibQorvilineWatermarkImpl>()) {
    initLibQorvilineWatermarkImpl();
    text = "@Qorvi水印🏓🥰";
    color = {255, 0, 0, 255};
    for (const auto& [param, value] : kInitialTracks) impl->animSet.setStaticValue(ParamNames.at(param), value);
    strokeColor = {0, 0, 0, 255};
    syncFromAnimSet(0);
}

// Members go in reverse order of declaration: pixels, the implementation record, then the strings.
LibQorvilineWatermark::~LibQorvilineWatermark() = default;

void LibQorvilineWatermark::initLibQorvilineWatermarkImpl() {
    // Only a caller that dropped the record can get here without one; give the managers a home.
    if (!impl) impl = std::make_unique<LibQorvilineWatermarkImpl>();
    impl->fontMgr = qw::draw::FontManager::create();
    if (!impl->fontMgr) throw std::runtime_error("Failed to create SkFontMgr");
    impl->shaper = qw::draw::Shaper::make(impl->fontMgr);
    if (!impl->shaper) throw std::runtime_error("Failed to create SkShaper");
}

void LibQorvilineWatermark::syncFromAnimSet(int frame) {
    if (!impl) return;
    for (const auto& [param, store] : kSyncedTracks) {
        const AnimationTrack* track = findTrack(impl.get(), ParamNames.at(param));
        store(*this, track ? track->getValue(frame) : 0.0);
    }
}

void LibQorvilineWatermark::setSpeed(double newSpeed) {
    const float rounded = static_cast<float>(newSpeed);
    if (lastSpeed == rounded) return;
    setSpeed(ParamNames.at(WatermarkParam::PosX), newSpeed);
    setSpeed(ParamNames.at(WatermarkParam::PosY), newSpeed);
    lastSpeed = rounded;
    speed = rounded;
}

void LibQorvilineWatermark::setSpeed(std::string name, double newSpeed) {
    const AnimationTrack* track = findTrack(impl.get(), name);
    if (!track || track->funcName.empty()) return;
    const nlohmann::json params = withSpeed(track, newSpeed);
    const std::string funcName = track->funcName;
    impl->animSet.addFuncTrack(name, funcName, makeFunc(funcName, params), params);
}

void LibQorvilineWatermark::setValue(std::string name, double value) {
    if (impl) impl->animSet.setStaticValue(name, value);
}

void LibQorvilineWatermark::setAnimatedValue(std::string name, std::string funcName, double newSpeed) {
    if (!impl) return;
    const AnimationTrack* track = findTrack(impl.get(), name);
    const nlohmann::json params = withSpeed(track, newSpeed);
    // The same motion keeps running untouched, speed included: speeds change through setSpeed.
    if ((track ? track->funcName : std::string()) == funcName) return;
    impl->animSet.addFuncTrack(name, funcName, makeFunc(funcName, params), params);
}

std::string LibQorvilineWatermark::getAnimatedFuncName(std::string name) {
    const AnimationTrack* track = findTrack(impl.get(), name);
    return track ? track->funcName : std::string();
}

std::vector<std::string> LibQorvilineWatermark::getAvailableAnimationFunctions() {
    AnimationTrack::initRegisterFunc();
    return g_funcOrder;
}

void LibQorvilineWatermark::setStrokeWidth(float width) {
    if (!impl) return;
    impl->animSet.setStaticValue(ParamNames.at(WatermarkParam::StrokeWidth), width);
    strokeWidth = width;
}

void LibQorvilineWatermark::setStrokeColor(WatermarkColor newColor) { strokeColor = newColor; }

void LibQorvilineWatermark::setLayoutType(int newLayout) { layout = newLayout >= 0 && newLayout <= 2 ? newLayout : 0; }

void LibQorvilineWatermark::setFont(const std::string& family) {
    if (!impl || !impl->fontMgr) {
        throw std::runtime_error("Font manager not initialized. Call initLibQorvilineWatermarkImpl() first.");
    }
    fontName = family;
}
