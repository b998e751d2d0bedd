// The six built-in presets: their table, their texts, and what loading each does to an engine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "AnimationTrack.h"
#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "Presets.h"

using nlohmann::json;


namespace {

// A position setting driven by a named motion function, with the single speed parameter a preset
// passes to it.
struct Motion {
    std::string function;
    double speed;
};
using Setting = std::variant<double, Motion>;  // a static value or a motion

// One preset as its text must describe it; text is nullopt when the preset has no text member and
// so leaves the engine's own text alone.
struct Expected {
    std::string name;
    std::optional<std::string> text;
    int layout;
    Setting posX;
    Setting posY;
};

// Rows must stay in the order of Presets::allPresets(), because every test here pairs row i with
// table entry i; only the full-screen row sets a text and layout 2.
const std::vector<Expected> kExpected = {
    {"随意飘动", std::nullopt, 0, Motion{"randX", 0.05}, Motion{"randomDrift", 0.05}},
    {"飘动", std::nullopt, 0, Motion{"randX", 0.01}, Motion{"randX", 0.01}},
    {"跳动水印", std::nullopt, 0, Motion{"blinkAndDrift", 0.5}, Motion{"blinkAndDrift", 0.5}},
    {"左右运动", std::nullopt, 0, Motion{"linearLoop", 0.5}, 0.5},
    {"上下运动", std::nullopt, 0, 0.5, Motion{"linearLoop", 0.5}},
    {"动态全屏", "动态全屏水印", 2, Motion{"bounceLoop", 0.5}, Motion{"blinkAndDrift", 0.5}},
};

// A preset's track exactly as its text must hold it.
json trackJson(const Setting& setting) {
    // A motion track holds exactly isfunction, funcName and funcParams, while a static track holds
    // one keyframe at frame -1 plus an empty funcName, null funcParams and interpType 0. Since
    // json equality compares whole objects, an extra or missing member in a preset fails the
    // match.
    if (const auto* motion = std::get_if<Motion>(&setting)) {
        return {{"isfunction", true}, {"funcName", motion->function}, {"funcParams", {{"speed", motion->speed}}}};
    }
    return {{"funcName", ""}, {"funcParams", nullptr}, {"interpType", 0}, {"isfunction", false},
            {"keyframes", json::array({{{"frame", -1}, {"value", std::get<double>(setting)}}})}};
}

// Keys come back in nlohmann::json's object order, which is sorted, so comparing against a sorted
// list checks both the set of members and their order.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// allPresets() must hand back the same object on every call, and the name list must follow the
// same order as the table.
TEST(PresetTable, SixPresetsInTableOrder) {
    const std::vector<Presets::Preset>& table = Presets::allPresets();
    EXPECT_EQ(&table, &Presets::allPresets());
    ASSERT_EQ(table.size(), kExpected.size());
    std::vector<std::string> names;
    for (const Expected& e : kExpected) names.push_back(e.name);
    EXPECT_EQ(LibQorvilineWatermark::getALLPresets_name(), names);
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].name, names[i]);
}

TEST(PresetTable, TextsHoldExactlyTheMembersOfTheirRow) {
    for (size_t i = 0; i < kExpected.size(); ++i) {
        const Expected& e = kExpected[i];
        SCOPED_TRACE(e.name);
        const std::string& text = Presets::allPresets()[i].json;
        const json doc = json::parse(text);
        // Parsing and re-dumping with an indent of 4 must reproduce the text byte for byte, so the
        // stored text has to be in that exact pretty-printed, key-sorted form.
        EXPECT_EQ(text, doc.dump(4));  // pretty-printed
        const std::vector<std::string> keys = e.text ? std::vector<std::string>{"animSet", "layout", "text"}
                                                     : std::vector<std::string>{"animSet", "layout"};
        EXPECT_EQ(keysOf(doc), keys);
        EXPECT_EQ(doc["layout"], e.layout);
        if (e.text) {
            EXPECT_EQ(doc["text"], *e.text);
        }
        EXPECT_EQ(keysOf(doc["animSet"]), (std::vector<std::string>{"opacity", "posX", "posY"}));
        // Every preset stores opacity as the static value 0.28.
        EXPECT_EQ(doc["animSet"]["opacity"], trackJson(0.28));
        EXPECT_EQ(doc["animSet"]["posX"], trackJson(e.posX));
        EXPECT_EQ(doc["animSet"]["posY"], trackJson(e.posY));
    }
}

TEST(PresetTable, LookupIsByExactName) {
    EXPECT_EQ(Presets::getPresetJson("飘动"), Presets::allPresets()[1].json);
    EXPECT_EQ(Presets::getPresetJson("动态全屏"), Presets::allPresets()[5].json);
    // Prefixes, the empty name, surrounding spaces and longer names all miss and yield the "{}"
    // text.
    for (const char* name : {"飘", "", "飘动 ", " 飘动", "随意飘动x"}) {
        EXPECT_EQ(Presets::getPresetJson(name), "{}") << name;
    }
}

// Loads every preset into an engine that already carries its own colours, outline, font and
// text, and checks what the preset changed and what it left alone.
void expectPresetLoaded(bool speedAlreadyApplied) {
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        LibQorvilineWatermark engine;
        engine.text = "own text";
        engine.color = {1, 2, 3, 4};
        engine.strokeColor = {5, 6, 7, 8};
        engine.setStrokeWidth(2.0f);
        engine.fontName = "DejaVu Sans";
        engine.setAnimatedValue("rotation", "sinLoop", 0.2);
        if (speedAlreadyApplied) engine.setSpeed(0.1);
        // Snapshot of every track apart from the three a preset writes; rotation's sinLoop must
        // survive the load unchanged.
        json untouched = json::parse(engine.toJsonString())["animSet"];
        for (const char* changed : {"opacity", "posX", "posY"}) untouched.erase(changed);

        // From here the engine must hold the preset's layout and font while keeping its speed,
        // stroke width and the alpha of both colours from before the load.
        LibQorvilineWatermark::fromJsonString_Presets_name(e.name, engine);

        EXPECT_EQ(engine.layout, e.layout);
        EXPECT_EQ(engine.text, e.text.value_or("own text"));
        EXPECT_EQ(engine.fontName, "PingFang SC");
        EXPECT_EQ(engine.speed, 0.1f);
        EXPECT_EQ(engine.lastSpeed, 0.1f);
        EXPECT_EQ(engine.strokeWidth, 2.0f);
        EXPECT_EQ(engine.color.a, 4);
        EXPECT_EQ(engine.strokeColor.a, 8);

        json animSet = json::parse(engine.toJsonString())["animSet"];
        EXPECT_EQ(animSet["opacity"], trackJson(0.28));
        for (const auto& [name, setting] : {std::pair{"posX", e.posX}, std::pair{"posY", e.posY}}) {
            SCOPED_TRACE(name);
            // The track is read from the animation set itself, so the check sees the funcParams
            // speed after loading rather than the speed the preset's text stores.
            const AnimationTrack& track = engine.impl->animSet.tracks.at(name);
            if (const auto* motion = std::get_if<Motion>(&setting)) {
                // A new engine applies the loading speed 0.1 to the position motions; one that
                // already applied 0.1 keeps the preset's own speeds.
                const double speed = speedAlreadyApplied ? motion->speed : static_cast<double>(0.1f);
                // A motion track has no keyframes, only a function.
                EXPECT_TRUE(track.func);
                EXPECT_EQ(track.funcName, motion->function);
                EXPECT_EQ(track.funcParams, json({{"speed", speed}}));
                EXPECT_TRUE(track.keyframes.empty());
            } else {
                // Static settings still match the preset's text exactly, keyframe included.
                EXPECT_EQ(animSet[name], trackJson(setting));
            }
            // Each checked track is erased so the animSet left over can be compared whole against
            // the snapshot.
            animSet.erase(name);
        }
        animSet.erase("opacity");
        EXPECT_EQ(animSet, untouched);
    }
}

// The engine starts without an applied speed, so the loading speed 0.1 scales the position
// motions.
TEST(PresetLoading, IntoANewEngine) { expectPresetLoaded(false); }

TEST(PresetLoading, IntoAnEngineThatAlreadyAppliedTheLoadingSpeed) { expectPresetLoaded(true); }

// Each preset sets layout, but only the full-screen one has a text, so a later preset resets
// layout to 0 and keeps the earlier text.
TEST(PresetLoading, FullScreenTextOutlastsLaterPresets) {
    LibQorvilineWatermark engine;
    LibQorvilineWatermark::fromJsonString_Presets_name("动态全屏", engine);
    EXPECT_EQ(engine.text, "动态全屏水印");
    EXPECT_EQ(engine.layout, 2);
    LibQorvilineWatermark::fromJsonString_Presets_name("飘动", engine);
    EXPECT_EQ(engine.text, "动态全屏水印");
    EXPECT_EQ(engine.layout, 0);
}

}  // namespace
