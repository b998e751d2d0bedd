/*
 * Wraps one engine object for the service. Scalar setters reach named engine tracks through
 * setStatic. Motion setters go through setAnimated, which turns a motion number into a name from
 * the engine's list of functions. Colours go straight into the engine's byte members. Getters
 * mostly read the engine's members back. Width and height come from tracks and only refresh after
 * syncFromAnimSet. pixelData renders before it hands out the buffer.
 */
#include "TestCellBridge.h"

#include <AppKit/NSFont.h>
#include <Foundation/NSLog.h>

#include "ColorChannels.h"
#include "Presets.h"

namespace {

// Rotation and scale swings always move at this speed; only the position follows the engine's.
constexpr double kFixedMotionSpeed = 0.2;

// One pair of read-out arrays per thread: a caller copies the values before its next such call,
// and a bridge on another thread can never overwrite them in between.
thread_local double g_rgbaColor[4];
thread_local double g_strokeColorRGBA[4];

WatermarkColor packColor(double r, double g, double b, double a) {
    return WatermarkColor{channelByte(r), channelByte(g), channelByte(b), channelByte(a)};
}

// Fills the caller's array and returns it, so the pointer stays good until that same array is
// filled again.
const double* readOut(double (&out)[4], const WatermarkColor& color) {
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i) out[i] = channelFraction(bytes[i]);
    return out;
}

}  // namespace

// The engine must exist before the preset is loaded, because fromJsonString writes into the object
// it is given.
TestCellBridge::TestCellBridge() : _engine(std::make_unique<LibQorvilineWatermark>()) {
    LibQorvilineWatermark::fromJsonString(Presets::getPresetJson("飘动"), *_engine);
}

TestCellBridge::~TestCellBridge() = default;

void TestCellBridge::setText(const std::optional<std::string>& text) {
    // An empty string counts the same as an absent one: both become a single space.
    if (!text || text->empty()) {
        _engine->text.assign(1, ' ');
    } else {
        _engine->text = *text;
    }
}

std::string TestCellBridge::getText() const { return _engine->text; }

void TestCellBridge::setfontName(const std::optional<std::string>& name) {
    if (!name) return;
    // The size 12 only serves to look the font up; only its family name reaches the engine.
    const std::optional<NSFont> font = NSFont::fontWithName(*name, 12);
    if (!font) {
        NSLog("无法创建字体，名称可能无效: " + *name);
        return;
    }
    _engine->setFont(font->familyName());
}

void TestCellBridge::setfontSize(int32_t fontSize) { setStatic(WatermarkParam::FontSize, fontSize); }

int32_t TestCellBridge::getFontSize() const { return qw::int32OrMin(_engine->fontSize); }

void TestCellBridge::setWidth(int32_t width) { setStatic(WatermarkParam::Width, width); }

void TestCellBridge::setHeight(int32_t height) { setStatic(WatermarkParam::Height, height); }

// setWidth/setHeight only reach the tracks; the members follow at the next evaluation.
int32_t TestCellBridge::width() {
    // Returns the member after the sync, so a setWidth made just before shows here.
    _engine->syncFromAnimSet(0);
    return _engine->width;
}

int32_t TestCellBridge::height() {
    _engine->syncFromAnimSet(0);
    return _engine->height;
}

// Only stored here; the engine reads the frame when it renders.
void TestCellBridge::setFrame(int32_t frame) { _engine->frame = frame; }

void TestCellBridge::setSpeed(double speed) { _engine->setSpeed(speed); }

double TestCellBridge::getSpeed() const { return _engine->speed; }

void TestCellBridge::setOpacity(double opacity) { setStatic(WatermarkParam::Opacity, opacity); }

double TestCellBridge::getOpacity() const { return _engine->opacity; }

void TestCellBridge::setLetterSpacing(double letterSpacing) {
    setStatic(WatermarkParam::LetterSpacing, letterSpacing);
}

double TestCellBridge::getLetterSpacing() const { return _engine->letterSpacing; }

void TestCellBridge::setLayout(int32_t layout) { _engine->setLayoutType(layout); }

int32_t TestCellBridge::getLayout() const { return _engine->layout; }

void TestCellBridge::setBlobSpacing(double blobSpacing) {
    setStatic(WatermarkParam::BlobSpacing, blobSpacing);
}

double TestCellBridge::getBlobSpacing() const { return _engine->blobSpacing; }

void TestCellBridge::setFontSizeScale(double fontSizeScale) {
    setStatic(WatermarkParam::FontSizeScale, fontSizeScale);
}

double TestCellBridge::getFontSizeScale() const { return _engine->fontSizeScale; }

void TestCellBridge::setBlobOffsetFactor(double blobOffsetFactor) {
    setStatic(WatermarkParam::BlobOffsetFactor, blobOffsetFactor);
}

double TestCellBridge::getBlobOffsetFactor() const { return _engine->blobOffsetFactor; }

void TestCellBridge::setStrokeWidth(double strokeWidth) {
    setStatic(WatermarkParam::StrokeWidth, strokeWidth);
}

double TestCellBridge::getStrokeWidth() const { return _engine->strokeWidth; }

void TestCellBridge::setPosX(int32_t motion, double value) {
    // Passes the engine's speed as it stands at this call.
    setAnimated(WatermarkParam::PosX, motion, value, _engine->speed);
}

void TestCellBridge::setPosY(int32_t motion, double value) {
    setAnimated(WatermarkParam::PosY, motion, value, _engine->speed);
}

void TestCellBridge::setRotation(int32_t motion, double value) {
    setAnimated(WatermarkParam::Rotation, motion, value, kFixedMotionSpeed);
}

void TestCellBridge::setFontSizeScaleSwings(int32_t motion, double value) {
    setAnimated(WatermarkParam::FontSizeScaleSwings, motion, value, kFixedMotionSpeed);
}

double TestCellBridge::getPosX() const { return _engine->posX; }

double TestCellBridge::getPosY() const { return _engine->posY; }

double TestCellBridge::getRotation() const { return _engine->rotation; }

int32_t TestCellBridge::getPosX_index() { return motionNumber(WatermarkParam::PosX); }

int32_t TestCellBridge::getPosY_index() { return motionNumber(WatermarkParam::PosY); }

int32_t TestCellBridge::getRotation_index() { return motionNumber(WatermarkParam::Rotation); }

int32_t TestCellBridge::getFontSizeScaleSwings_index() {
    return motionNumber(WatermarkParam::FontSizeScaleSwings);
}

// Written straight into the member, not through a track.
void TestCellBridge::setColor(double r, double g, double b, double a) {
    _engine->color = packColor(r, g, b, a);
}

void TestCellBridge::setStrokeColor(double r, double g, double b, double a) {
    _engine->strokeColor = packColor(r, g, b, a);
}

// A const getter that still writes this thread's read-out array.
const double* TestCellBridge::getRGBAColor() const { return readOut(g_rgbaColor, _engine->color); }

const double* TestCellBridge::getStrokeColorRGBA() const {
    return readOut(g_strokeColorRGBA, _engine->strokeColor);
}

const uint8_t* TestCellBridge::pixelData() {
    // Renders on every call, and returns the pointer after the render.
    _engine->render();
    return _engine->pixels.data();
}

void TestCellBridge::fromJsonString_name(const std::optional<std::string>& name) {
    if (!name) return;
    LibQorvilineWatermark::fromJsonString(Presets::getPresetJson(*name), *_engine);
}

std::vector<std::string> TestCellBridge::getAvailableAnimationFunctions() {
    return LibQorvilineWatermark::getAvailableAnimationFunctions();
}

std::vector<std::string> TestCellBridge::getALLPresets() {
    return LibQorvilineWatermark::getALLPresets_name();
}

void TestCellBridge::setFullSizeLengths(const FullSizeLengths& lengths) {
    // Rounds each length through float, as the engine holds it: 0.1 is stored as
    // 0.100000001490116. The font size goes through float before int32OrMin, so 16777217 becomes
    // 16777216.
    const auto single = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    fullSizeLengths_ = FullSizeLengths{qw::int32OrMin(static_cast<float>(lengths.fontSize)),
                                       single(lengths.letterSpacing), single(lengths.blobSpacing),
                                       single(lengths.strokeWidth)};
}

void TestCellBridge::setStatic(WatermarkParam param, double value) {
    _engine->setValue(ParamNames.at(param), value);
}

void TestCellBridge::setAnimated(WatermarkParam param, int32_t motion, double value, double speed) {
    // Motion 0 bypasses the name lookup and sets the value as a static track.
    if (motion == 0) {
        setStatic(param, value);
        return;
    }
    const std::string& track = ParamNames.at(param);
    // A number that names no motion passes the empty name: a static track stays as it is, a
    // running motion falls back to the engine's constant 0.5.
    std::string funcName;
    // Negative numbers also leave the name empty. With nine names, motion 3 gives names[2], while
    // motion 10 gives index 9, which fails the size check.
    if (motion > 0) {
        const std::vector<std::string> names = LibQorvilineWatermark::getAvailableAnimationFunctions();
        const auto index = static_cast<size_t>(motion - 1);
        if (index < names.size()) funcName = names[index];
    }
    _engine->setAnimatedValue(track, funcName, speed);
}

int32_t TestCellBridge::motionNumber(WatermarkParam param) {
    // The list is fetched fresh on every call, so a number always refers to its current order.
    const std::vector<std::string> names = LibQorvilineWatermark::getAvailableAnimationFunctions();
    const std::string funcName = _engine->getAnimatedFuncName(ParamNames.at(param));
    int32_t number = 0;  // static track, or a motion the list does not know
    // The loop does not stop at the first match, so if the list held a name twice, the later
    // position would win.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == funcName) number = static_cast<int32_t>(i + 1);
    }
    return number;
}
