// Values that the engine's interface and its state documents accept, chosen as a hostile caller
// would: every frame finishes in bounded time and memory, and either draws or returns without
// drawing as decided (an output that cannot be made empties `pixels`; a text image that cannot be
// made leaves the frame transparent at its size). Run under the sanitizers, no conversion may be
// undefined. No timing is asserted: a runaway case shows as the test run's own time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "render/TextImage.h"

namespace {

using Engine = LibQorvilineWatermark;
using nlohmann::json;

enum class Outcome {
    Draws,        // some mark shows
    Transparent,  // a buffer of the output's size, all 0
    NoOutput,     // `pixels` empty
    Finishes,     // whatever it draws, it returns
};

struct Hostile {
    const char* what;
    std::function<void(Engine&)> setUp;
    Outcome outcome;
};

void setSize(Engine& e, int w, int h) {
    e.setValue("width", w);
    e.setValue("height", h);
}

// The grid's step, brought to about `step` pixels through a negative spacing.
void gridStep(Engine& e, float step) {
    e.setLayoutType(2);
    e.syncFromAnimSet(0);
    const qw::render::Text text = qw::render::layOutText(qw::render::frameValues(e), *e.impl->fontMgr);
    e.setValue("blobSpacing", step - 1.2f * std::sqrt(text.tw * text.tw + text.th * text.th));
}

// Whether any byte of the picture is set.
bool hasInk(const std::vector<uint8_t>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](uint8_t byte) { return byte != 0; });
}

// The tracks a recovering engine is set back to, with their values.
const std::pair<const char*, double> kOrdinaryValues[] = {
    {"width", 400},       {"height", 300},     {"fontSize", 40},           {"fontSizeScale", 1},
    {"letterSpacing", 0}, {"blobSpacing", 0},  {"blobOffsetFactor", 0},    {"posX", 0},
    {"posY", 0},          {"rotation", 0},     {"fontSizeScaleSwings", 0},
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const std::vector<Hostile>& hostileInputs() {
    static const std::vector<Hostile> inputs = {
        {"outline width 1e12", [](Engine& e) { e.setLayoutType(0), e.setStrokeWidth(1e12f); }, Outcome::Draws},
        {"outline width 1e11 at 1080p",
         [](Engine& e) { setSize(e, 1920, 1080), e.setLayoutType(0), e.setStrokeWidth(1e11f); }, Outcome::Draws},
        {"grid step near 1 pixel", [](Engine& e) { gridStep(e, 1.2f); }, Outcome::Draws},
        {"grid step of 2 pixels at 1080p", [](Engine& e) { setSize(e, 1920, 1080), gridStep(e, 2); }, Outcome::Draws},
        {"row step near 1 pixel",
         [](Engine& e) {
             e.text = "ab";
             gridStep(e, 1.2f);
             e.setLayoutType(1);
         },
         Outcome::Draws},
        {"colour emoji at size 20000", [](Engine& e) { e.text = "🥰", e.setValue("fontSize", 20000); },
         Outcome::Transparent},
        {"W at size 20000", [](Engine& e) { e.text = "W", e.setValue("fontSize", 20000); }, Outcome::Transparent},
        {"size scale 1e30", [](Engine& e) { e.setValue("fontSizeScale", 1e30); }, Outcome::Transparent},
        {"400 W at 60 in a 1 x 1 frame",
         [](Engine& e) { setSize(e, 1, 1), e.text = std::string(400, 'W'), e.setValue("fontSize", 60); },
         Outcome::Transparent},
        {"32767 x 32767 output", [](Engine& e) { setSize(e, 32767, 32767); }, Outcome::NoOutput},
        {"a side above 32767", [](Engine& e) { setSize(e, 40000, 10); }, Outcome::NoOutput},
        {"width 1e12", [](Engine& e) { e.setValue("width", 1e12); }, Outcome::NoOutput},
        {"font name of 100,000 commas", [](Engine& e) { e.setFont(std::string(100000, ',')); }, Outcome::Draws},
        {"text of 88,000 bytes", [](Engine& e) { e.text = std::string(88000, 'W'); }, Outcome::Transparent},
        {"text of 102,400 bytes", [](Engine& e) { e.text = std::string(102400, 'W'); }, Outcome::Transparent},
        {"text of 1,000,000 bytes at a tiny size",
         [](Engine& e) { e.text = std::string(1000000, 'W'), e.setValue("fontSize", 0.01); }, Outcome::Transparent},
        {"letter spacing 1e30", [](Engine& e) { e.setValue("letterSpacing", 1e30); }, Outcome::Transparent},
        {"grid spacing 1e10 at posX 0.3",
         [](Engine& e) { e.setLayoutType(2), e.setValue("blobSpacing", 1e10), e.setValue("posX", 0.3); },
         Outcome::Finishes},
        {"grid spacing -1e10", [](Engine& e) { e.setLayoutType(2), e.setValue("blobSpacing", -1e10); },
         Outcome::Finishes},
        {"grid spacing infinite", [](Engine& e) { e.setLayoutType(2), e.setValue("blobSpacing", kInf); },
         Outcome::Finishes},
        {"grid spacing NaN", [](Engine& e) { e.setLayoutType(2), e.setValue("blobSpacing", kNaN); },
         Outcome::Finishes},
        {"grid offset 1e30", [](Engine& e) { e.setLayoutType(2), e.setValue("blobOffsetFactor", 1e30); },
         Outcome::Finishes},
        {"position 1e30", [](Engine& e) { e.setValue("posX", 1e30), e.setValue("posY", -1e30); }, Outcome::Finishes},
        {"position NaN", [](Engine& e) { e.setValue("posX", kNaN), e.setValue("posY", kNaN); }, Outcome::Finishes},
        {"rotation 1e30 turns", [](Engine& e) { e.setValue("rotation", 1e30); }, Outcome::Finishes},
        {"opacity -5", [](Engine& e) { e.setValue("opacity", -5); }, Outcome::Transparent},
        {"outline width NaN", [](Engine& e) { e.setStrokeWidth(std::nanf("")); }, Outcome::Finishes},
        {"size swing 1e-30",
         [](Engine& e) {
             registerFunc("tiny", [](const json&) -> MotionFunction { return [](int32_t) { return 1e-30; }; });
             e.setAnimatedValue("fontSizeScaleSwings", "tiny", 0.2);
         },
         Outcome::Finishes},
        {"size swing 1e30",
         [](Engine& e) {
             registerFunc("huge", [](const json&) -> MotionFunction { return [](int32_t) { return 1e30; }; });
             e.setAnimatedValue("fontSizeScaleSwings", "huge", 0.2);
         },
         Outcome::Finishes},
    };
    return inputs;
}

class HostileInput : public ::testing::TestWithParam<bool> {
protected:
    // The default engine (its text, size 40, 400 x 300, the grid) with full opacity.
    static void draw(Engine& engine, bool shaped) { shaped ? engine.test() : engine.render(); }
};

TEST_P(HostileInput, EachFrameFinishesAndDrawsOrNotAsDecided) {
    const bool shaped = GetParam();
    for (const Hostile& input : hostileInputs()) {
        SCOPED_TRACE(input.what);
        Engine engine;
        engine.setFont("DejaVu Sans");
        engine.setValue("opacity", 1);
        input.setUp(engine);
        ASSERT_NO_THROW(draw(engine, shaped));
        const size_t bytes = engine.width > 0 && engine.height > 0
                                 ? static_cast<size_t>(engine.width) * static_cast<size_t>(engine.height) * 4
                                 : 0;
        const bool ink = hasInk(engine.pixels);
        switch (input.outcome) {
            case Outcome::Draws:
                EXPECT_EQ(engine.pixels.size(), bytes);
                EXPECT_TRUE(ink) << "nothing drawn";
                break;
            case Outcome::Transparent:
                EXPECT_EQ(engine.pixels.size(), bytes);
                EXPECT_FALSE(ink) << "something drawn";
                break;
            case Outcome::NoOutput:
                EXPECT_TRUE(engine.pixels.empty());
                break;
            case Outcome::Finishes:
                EXPECT_EQ(engine.pixels.size(), bytes);
                break;
        }
        // And the engine draws normally again afterwards.
        Engine fresh;
        engine.text = fresh.text;
        engine.setFont("DejaVu Sans");
        engine.setLayoutType(0);
        for (const auto& [track, value] : kOrdinaryValues) engine.setValue(track, value);
        engine.setValue("opacity", 1);
        engine.setStrokeWidth(0);
        draw(engine, shaped);
        EXPECT_TRUE(hasInk(engine.pixels)) << "the engine does not recover";
    }
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, HostileInput, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shaped" : "Render"; });

// The same hostile values arriving through a state document.
TEST(HostileDocument, ValuesFromAStateDocumentAreBoundedToo) {
    const std::string commas(100000, ',');
    const std::string doc = R"({"fontName": ")" + commas + R"(", "layout": 2, "strokeWidth": 1e12, "animSet": {
        "blobSpacing": {"keyframes": [{"frame": -1, "value": 1e10}]},
        "posX": {"keyframes": [{"frame": -1, "value": 0.3}]},
        "opacity": {"keyframes": [{"frame": -1, "value": 1}]}}})";
    Engine engine;
    LibQorvilineWatermark::fromJsonString(doc, engine);
    EXPECT_EQ(engine.fontName, commas);
    EXPECT_NO_THROW(engine.render());
    EXPECT_NO_THROW(engine.test());
    EXPECT_EQ(engine.pixels.size(), 400u * 300 * 4);
}

// A position motion whose parameters are a number: the reader accepts it, and it must not make
// any later read, write or speed change fail.
TEST(HostileDocument, AnAcceptedDocumentNeverPoisonsTheNextRead) {
    const std::string poisoned =
        R"({"speed": 0.3, "animSet": {"posX": {"isfunction": true, "funcName": "randX", "funcParams": 5}}})";
    Engine engine;
    ASSERT_NO_THROW(LibQorvilineWatermark::fromJsonString(poisoned, engine));
    EXPECT_EQ(engine.lastSpeed, 0.3f);
    EXPECT_EQ(engine.getAnimatedFuncName("posX"), "randX");
    std::string written;
    ASSERT_NO_THROW(written = engine.toJsonString());
    EXPECT_NO_THROW(LibQorvilineWatermark::fromJsonString(written, engine));
    EXPECT_NO_THROW(LibQorvilineWatermark::fromJsonString("{}", engine));
    EXPECT_NO_THROW(LibQorvilineWatermark::fromJsonString_Presets_name("飘动", engine));
    EXPECT_NO_THROW(engine.setSpeed(0.7));
    EXPECT_NO_THROW(engine.setAnimatedValue("posX", "sinLoop", 0.5));
    EXPECT_NO_THROW(engine.render());

    // Read again into a fresh engine, the document gives the same motion at the document's speed.
    Engine again;
    LibQorvilineWatermark::fromJsonString(poisoned, again);
    EXPECT_EQ(again.impl->animSet.tracks.at("posX").funcParams, json({{"speed", 0.30000001192092896}}));
}

}  // namespace
