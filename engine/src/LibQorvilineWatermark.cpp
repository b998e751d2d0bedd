#include "LibQorvilineWatermark.h"

#include <stdexcept>

#include "LibQorvilineWatermarkImpl.h"
#include "IntegerConversion.h"

namespace {

// Stores a track's value into the member that mirrors it.
void mirror(LibQorvilineWatermark& engine, const WatermarkValue& row, double value) {
    switch (row.mirror) {
        case WatermarkMirror::Truncated:
            engine.*row.intMember = qw::saturatingInt32(value);
            break;
        case WatermarkMirror::Single:
            engine.*row.floatMember = static_cast<float>(value);
            break;
        case WatermarkMirror::TurnsToDegrees:
            engine.*row.floatMember = static_cast<float>(value * 360);
            break;
        case WatermarkMirror::None:
            break;
    }
}

const AnimationTrack* findTrack(const LibQorvilineWatermarkImpl* impl, const std::string& name) {
    if (!impl) return nullptr;
    const auto found = impl->animSet.tracks.find(name);
    return found == impl->animSet.tracks.end() ? nullptr : &found->second;
}

// The track's motion parameters with "speed" replaced. Parameters that are not an object (a state
// document may store any value) count as an empty object, as the motion factories read them, so
// that an accepted document can never make a later speed change fail.
nlohmann::json withSpeed(const AnimationTrack* track, double speed) {
    nlohmann::json params = track && track->funcParams.is_object() ? track->funcParams : nlohmann::json::object();
    params["speed"] = speed;
    return params;
}

}  // namespace

LibQorvilineWatermark::LibQorvilineWatermark() : impl(std::make_unique<LibQorvilineWatermarkImpl>()) {
    initLibQorvilineWatermarkImpl();
    text = "@Qorvi水印🏓🥰";
    color = {255, 0, 0, 255};
    for (const WatermarkValue& row : kWatermarkValues)
        if (row.startsStatic) impl->animSet.setStaticValue(ParamNames.at(row.param), row.initial);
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
    // "fontSizeScaleSwings" is left to the renderer; "layout" and "strokeColor" are plain members.
    for (const WatermarkValue& row : kWatermarkValues) {
        if (row.mirror == WatermarkMirror::None) continue;
        const AnimationTrack* track = findTrack(impl.get(), ParamNames.at(row.param));
        mirror(*this, row, track ? track->getValue(frame) : 0.0);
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
