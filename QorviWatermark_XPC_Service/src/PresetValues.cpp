#include "PresetValues.h"

#include <functional>
#include <variant>
#include <vector>

#include "FxPlug/FxParameterSettingAPI_v6.h"
#include "ParameterMember.h"
#include "TestCellBridge.h"

namespace {

using R = FxMyParaameter;

FxMyColor colourOf(const double* rgba) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }

// The read-back, step by step; each answer lands in the record at once (the colour getters
// share one array per kind).
using ReadBackStep = std::function<void(TestCellBridge&, R&)>;

// A length in pixels as the bridge's full-size value when a render gave one, otherwise as the
// engine holds it. At any other render scale the engine holds it scaled, and the inspector must
// show the same values whatever scale the frames were rendered at.
template <class T>
T fullSize(const TestCellBridge& bridge, T TestCellBridge::FullSizeLengths::*length, T engineValue) {
    const auto& lengths = bridge.fullSizeLengths();
    return lengths ? (*lengths).*length : engineValue;
}
using L = TestCellBridge::FullSizeLengths;

const std::vector<ReadBackStep>& readBackSteps() {
    static const std::vector<ReadBackStep> steps = {
        [](TestCellBridge& b, R& r) { r.text = b.getText(); },
        [](TestCellBridge& b, R& r) { r.layout = uint32_t(b.getLayout()); },
        [](TestCellBridge& b, R& r) { r.fontSize = uint32_t(fullSize(b, &L::fontSize, b.getFontSize())); },
        [](TestCellBridge& b, R& r) { r.speed = b.getSpeed(); },
        // The engine then takes the next render's speed as a change and hands it to the motions.
        [](TestCellBridge& b, R&) { b.setSpeed(-1.0); },
        [](TestCellBridge& b, R& r) { r.opacity = b.getOpacity(); },
        [](TestCellBridge& b, R& r) { r.skinColor = colourOf(b.getRGBAColor()); },
        [](TestCellBridge& b, R& r) { r.letterSpacing = fullSize(b, &L::letterSpacing, b.getLetterSpacing()); },
        [](TestCellBridge& b, R& r) { r.blobOffsetFactor = b.getBlobOffsetFactor(); },
        [](TestCellBridge& b, R& r) { r.blobSpacing = fullSize(b, &L::blobSpacing, b.getBlobSpacing()); },
        [](TestCellBridge& b, R& r) { r.fontSizeScale = b.getFontSizeScale(); },
        [](TestCellBridge& b, R& r) { r.rotation = b.getRotation() / 360; },
        [](TestCellBridge& b, R& r) { r.strokeWidth = fullSize(b, &L::strokeWidth, b.getStrokeWidth()); },
        [](TestCellBridge& b, R& r) { r.strokeColor = colourOf(b.getStrokeColorRGBA()); },
        [](TestCellBridge& b, R& r) { r.posX = b.getPosX(); },
        [](TestCellBridge& b, R& r) { r.posY = b.getPosY(); },
        [](TestCellBridge& b, R& r) { r.posXType = uint32_t(b.getPosX_index()); },
        [](TestCellBridge& b, R& r) { r.posYType = uint32_t(b.getPosY_index()); },
        [](TestCellBridge& b, R& r) { r.fontSizeScaleSwings = uint32_t(b.getFontSizeScaleSwings_index()); },
        [](TestCellBridge& b, R& r) { r.rotationType = uint32_t(b.getRotation_index()); },
    };
    return steps;
}

// One write: the setting call (the kind) and the record members it writes from.
struct TextWrite : ParameterMember<std::string> {};  // no time
struct IntWrite : ParameterMember<uint32_t> {};
struct FloatWrite : ParameterMember<double> {};
struct ColourWrite : ParameterMember<FxMyColor> {};
using PresetWrite = std::variant<TextWrite, IntWrite, FloatWrite, ColourWrite>;

const std::vector<PresetWrite>& presetWrites() {
    static const std::vector<PresetWrite> writes = {
        TextWrite{{&R::text, &R::text_ID}},
        IntWrite{{&R::layout, &R::layout_ID}},
        IntWrite{{&R::fontSize, &R::fontSize_ID}},
        FloatWrite{{&R::speed, &R::speed_ID}},
        IntWrite{{&R::posXType, &R::posXType_ID}},
        FloatWrite{{&R::posX, &R::posX_ID}},
        IntWrite{{&R::posYType, &R::posYType_ID}},
        FloatWrite{{&R::posY, &R::posY_ID}},
        FloatWrite{{&R::opacity, &R::opacity_ID}},
        ColourWrite{{&R::skinColor, &R::skinColor_ID}},
        FloatWrite{{&R::letterSpacing, &R::letterSpacing_ID}},
        FloatWrite{{&R::blobOffsetFactor, &R::blobOffsetFactor_ID}},
        FloatWrite{{&R::blobSpacing, &R::blobSpacing_ID}},
        FloatWrite{{&R::fontSizeScale, &R::fontSizeScale_ID}},
        FloatWrite{{&R::rotation, &R::rotation_ID}},
        FloatWrite{{&R::strokeWidth, &R::strokeWidth_ID}},
        ColourWrite{{&R::strokeColor, &R::strokeColor_ID}},
        IntWrite{{&R::fontSizeScaleSwings, &R::fontSizeScaleSwings_ID}},
        IntWrite{{&R::rotationType, &R::rotationType_ID}},
    };
    return writes;
}

struct Writer {
    FxParameterSettingAPI_v6& host;
    const R& record;
    CMTime time;

    void operator()(const TextWrite& w) const { host.setStringParameterValue(w.valueIn(record), w.idIn(record)); }
    void operator()(const IntWrite& w) const {
        host.setIntValue(static_cast<int32_t>(w.valueIn(record)), w.idIn(record), time);
    }
    void operator()(const FloatWrite& w) const { host.setFloatValue(w.valueIn(record), w.idIn(record), time); }
    void operator()(const ColourWrite& w) const {
        const FxMyColor& c = w.valueIn(record);
        host.setRedValue(c.redComponent, c.greenComponent, c.blueComponent, c.alphaComponent, w.idIn(record), time);
    }
};

}  // namespace

void loadPresetAndReadBack(TestCellBridge& bridge, const std::string& presetName, FxMyParaameter& record) {
    bridge.fromJsonString_name(presetName);
    for (const ReadBackStep& step : readBackSteps()) step(bridge, record);
}

void writePresetValues(FxParameterSettingAPI_v6& setting, const FxMyParaameter& record, CMTime time) {
    const Writer writer{setting, record, time};
    for (const PresetWrite& write : presetWrites()) std::visit(writer, write);
}
