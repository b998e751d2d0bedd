// The engine facade: construction, the setters and the motion-name queries.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CountingMotion.h"
#include "EngineTracks.h"

namespace {

using nlohmann::json;
using Engine = LibQorvilineWatermark;

// Compared against getAvailableAnimationFunctions in this exact order.
const std::vector<std::string> kMotionNames = {"randomDrift", "blinkAndDrift", "sinLoop",
                                               "randX",       "linearOnce",    "linearLoop",
                                               "elasticLoop", "bounceLoop",    "easeOutExpoLoop"};

// Compares the four channels one by one, so a failure names the channel that differs.
void expectColor(const WatermarkColor& actual, const WatermarkColor& expected) {
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

// Every member is read through a double. Opacity is expected as 0.28f widened to double, which
// equals the stored float exactly, while 0.28 would not.
TEST(Construction, SetsTheDocumentedValues) {
    Engine engine;
    const struct {
        const char* member;
        std::function<double(const Engine&)> read;
        double expected;
    } cases[] = {
        {"width", [](const Engine& e) { return e.width; }, 400},
        {"height", [](const Engine& e) { return e.height; }, 300},
        {"fontSize", [](const Engine& e) { return e.fontSize; }, 40},
        {"opacity", [](const Engine& e) { return e.opacity; }, 0.28f},
        {"letterSpacing", [](const Engine& e) { return e.letterSpacing; }, 0},
        {"layout", [](const Engine& e) { return e.layout; }, 2},
        {"blobSpacing", [](const Engine& e) { return e.blobSpacing; }, 0},
        {"fontSizeScale", [](const Engine& e) { return e.fontSizeScale; }, 1},
        {"blobOffsetFactor", [](const Engine& e) { return e.blobOffsetFactor; }, 0},
        {"posX", [](const Engine& e) { return e.posX; }, 0.5},
        {"posY", [](const Engine& e) { return e.posY; }, 0.5},
        {"rotation", [](const Engine& e) { return e.rotation; }, 0},
        {"strokeWidth", [](const Engine& e) { return e.strokeWidth; }, 0},
        {"speed", [](const Engine& e) { return e.speed; }, 1},
        {"frame", [](const Engine& e) { return e.frame; }, 0},
        {"lastSpeed", [](const Engine& e) { return e.lastSpeed; }, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(engine), c.expected) << c.member;
    EXPECT_EQ(engine.text, "@Qorvi水印🏓🥰");
    EXPECT_EQ(engine.fontName, "PingFang SC");
    expectColor(engine.color, {255, 0, 0, 255});
    expectColor(engine.strokeColor, {0, 0, 0, 255});
    EXPECT_TRUE(engine.pixels.empty());
    ASSERT_TRUE(engine.impl);
    EXPECT_TRUE(engine.impl->fontMgr);
    EXPECT_TRUE(engine.impl->shaper);
}

// Each of the eleven tracks holds only its static keyframe {−1: value}, with no function and
// Linear interpolation. blobSpacing and blobOffsetFactor have members but no track.
TEST(Construction, MakesElevenStaticTracks) {
    Engine engine;
    const std::map<std::string, double> expected = {
        {"width", 400},       {"height", 300},       {"fontSize", 40},     {"opacity", 0.28f},
        {"posX", 0.5},        {"posY", 0.5},         {"rotation", 0},      {"letterSpacing", 0},
        {"fontSizeScale", 1}, {"strokeWidth", 0},    {"fontSizeScaleSwings", 0}};
    EXPECT_EQ(tracksOf(engine).tracks.size(), expected.size());
    for (const auto& [name, value] : expected) {
        const AnimationTrack& track = trackOf(engine, name);
        EXPECT_EQ(track.keyframes, (std::map<int32_t, double>{{-1, value}})) << name;
        EXPECT_FALSE(track.func) << name;
        EXPECT_EQ(track.interpType, InterpType::Linear) << name;
    }
    EXPECT_EQ(tracksOf(engine).tracks.count("blobSpacing"), 0u);
    EXPECT_EQ(tracksOf(engine).tracks.count("blobOffsetFactor"), 0u);
}

// layout is set to 1 before each call, so a stored 0 shows the setter wrote it. Any value outside
// 0..2 becomes 0.
TEST(Setters, SetLayoutTypeKeepsZeroToTwo) {
    const struct {
        int given;
        int32_t stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {1000, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    Engine engine;
    for (const auto& c : cases) {
        engine.layout = 1;
        engine.setLayoutType(c.given);
        EXPECT_EQ(engine.layout, c.stored) << c.given;
    }
}

// setValue writes only the track; the member changes when syncFromAnimSet evaluates the tracks.
TEST(Setters, SetValueReachesTheMemberOnlyAtTheNextSync) {
    Engine engine;
    engine.setValue("opacity", 0.5);
    EXPECT_EQ(engine.opacity, 0.28f);
    EXPECT_EQ(trackOf(engine, "opacity").keyframes, (std::map<int32_t, double>{{-1, 0.5}}));
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.opacity, 0.5f);
}

// Replacing the track removes the function, so its name reads back empty.
TEST(Setters, SetValueTurnsAMotionIntoAStaticTrack) {
    Engine engine;
    engine.setAnimatedValue("posX", "sinLoop", 0.5);
    engine.setValue("posX", 0.7);
    EXPECT_EQ(engine.getAnimatedFuncName("posX"), "");
    EXPECT_FALSE(trackOf(engine, "posX").func);
}

// Unlike setValue, setStrokeWidth updates the member at once as well as the track. The track keeps
// the float widened to double, not the decimal 0.1.
TEST(Setters, SetStrokeWidthChangesTheMemberAtOnce) {
    Engine engine;
    engine.setStrokeWidth(2);
    EXPECT_EQ(engine.strokeWidth, 2.0f);
    EXPECT_EQ(trackOf(engine, "strokeWidth").keyframes, (std::map<int32_t, double>{{-1, 2.0}}));
    engine.setStrokeWidth(0.1f);
    EXPECT_EQ(trackOf(engine, "strokeWidth").keyframes.at(-1), static_cast<double>(0.1f));
}

TEST(Setters, SetStrokeColor) {
    Engine engine;
    engine.setStrokeColor({1, 2, 3, 4});
    expectColor(engine.strokeColor, {1, 2, 3, 4});
}

// Names are stored as given, unknown or empty ones included.
TEST(Setters, SetFontStoresAnyNameAsGiven) {
    Engine engine;
    for (const std::string family : {"DejaVu Sans", "No Such Font 42", "", "Noto Sans CJK SC"}) {
        engine.setFont(family);
        EXPECT_EQ(engine.fontName, family);
    }
}

// A missing font manager and a missing implementation record both raise the same runtime_error,
// and fontName keeps its default.
TEST(Setters, SetFontNeedsAFontManager) {
    const std::function<void(Engine&)> breakages[] = {
        [](Engine& e) { e.impl->fontMgr.reset(); },
        [](Engine& e) { e.impl.reset(); },
    };
    for (const auto& breakage : breakages) {
        Engine engine;
        breakage(engine);
        try {
            engine.setFont("DejaVu Sans");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Font manager not initialized. Call initLibQorvilineWatermarkImpl() first.");
        }
        EXPECT_EQ(engine.fontName, "PingFang SC");
    }
}

// Initialising again makes a new font manager and shaper but keeps the eleven tracks, and setFont
// works again.
TEST(Setters, InitLibQorvilineWatermarkImplReplacesTheManagers) {
    Engine engine;
    const auto oldFonts = engine.impl->fontMgr;
    engine.impl->fontMgr.reset();
    engine.impl->shaper.reset();
    engine.initLibQorvilineWatermarkImpl();
    EXPECT_TRUE(engine.impl->fontMgr);
    EXPECT_NE(engine.impl->fontMgr, oldFonts);
    EXPECT_TRUE(engine.impl->shaper);
    EXPECT_EQ(tracksOf(engine).tracks.size(), 11u) << "the tracks stay";
    engine.setFont("DejaVu Sans");
    EXPECT_EQ(engine.fontName, "DejaVu Sans");
}

// Without a record, the setters and sync return without throwing, and width and strokeWidth keep
// their defaults.
TEST(Setters, WithoutAnImplementationRecordNothingHappens) {
    Engine engine;
    engine.impl.reset();
    engine.setValue("width", 9);
    engine.setAnimatedValue("posX", "sinLoop", 0.5);
    engine.setSpeed("posX", 0.5);
    engine.setStrokeWidth(3);
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.getAnimatedFuncName("posX"), "");
    EXPECT_EQ(engine.width, 400);
    EXPECT_EQ(engine.strokeWidth, 0.0f);
    EXPECT_FALSE(engine.impl);

    // A fresh record gets the managers; it holds no tracks.
    engine.initLibQorvilineWatermarkImpl();
    ASSERT_TRUE(engine.impl);
    EXPECT_TRUE(engine.impl->fontMgr);
    EXPECT_TRUE(tracksOf(engine).tracks.empty());
}

// ---- Motions ---------------------------------------------------------------------------------

TEST(AnimatedValues, SetAnimatedValueStartsAMotionOnce) {
    // A new motion replaces the keyframes and stores its speed in the parameters. Asking again for
    // the same name leaves the speed at 0.3.
    Engine engine;
    engine.setAnimatedValue("posX", "randX", 0.3);
    EXPECT_EQ(engine.getAnimatedFuncName("posX"), "randX");
    EXPECT_EQ(trackOf(engine, "posX").funcParams, json({{"speed", 0.3}}));
    EXPECT_TRUE(trackOf(engine, "posX").keyframes.empty());

    engine.syncFromAnimSet(0);
    engine.syncFromAnimSet(0);
    engine.setAnimatedValue("posX", "randX", 0.9);  // the same motion: nothing changes
    EXPECT_EQ(trackOf(engine, "posX").funcParams, json({{"speed", 0.3}}));

    // A different name installs a new motion. At its first evaluation, linearLoop at speed 0.9
    // sets posX to 1.0.
    engine.setAnimatedValue("posX", "linearLoop", 0.9);
    EXPECT_EQ(engine.getAnimatedFuncName("posX"), "linearLoop");
    EXPECT_EQ(trackOf(engine, "posX").funcParams, json({{"speed", 0.9}}));
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.posX, 1.0f) << "the new motion starts from its beginning";
}

// The repeated setAnimatedValue must not restart the motion. Two evaluations of the one running
// motion reach 59/60.
TEST(AnimatedValues, SameMotionKeepsRunningUntouched) {
    Engine engine;
    engine.setAnimatedValue("posY", "linearLoop", 0.5);
    engine.syncFromAnimSet(0);
    engine.setAnimatedValue("posY", "linearLoop", 0.5);
    engine.syncFromAnimSet(0);
    EXPECT_FLOAT_EQ(engine.posY, 59 / 60.0f);
}

// Changing to another motion overwrites only "speed"; other parameter entries carry over.
TEST(AnimatedValues, SetAnimatedValueKeepsOtherParameters) {
    Engine engine;
    tracksOf(engine).addFuncTrack("posX", "sinLoop", countingMotion(), {{"speed", 0.1}, {"extra", "kept"}});
    engine.setAnimatedValue("posX", "randX", 0.4);
    EXPECT_EQ(trackOf(engine, "posX").funcParams, json({{"speed", 0.4}, {"extra", "kept"}}));
}

// On a static track the requested name and the absent function's name are both empty, so nothing
// changes.
TEST(AnimatedValues, AnEmptyMotionName) {
    Engine engine;
    engine.setAnimatedValue("posX", "", 0.5);  // static "posX": both names are empty
    EXPECT_EQ(trackOf(engine, "posX").keyframes, (std::map<int32_t, double>{{-1, 0.5}}));
    EXPECT_FALSE(trackOf(engine, "posX").func);

    // After randX, the empty name counts as a different motion. It installs an unnamed function
    // that answers 0.5 on every frame.
    engine.setAnimatedValue("posX", "randX", 0.5);
    engine.setAnimatedValue("posX", "", 0.5);
    const AnimationTrack& track = trackOf(engine, "posX");
    ASSERT_TRUE(track.func);
    EXPECT_EQ(track.funcName, "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(track.getValue(i), 0.5);
}

// An unknown name is stored as given and its motion answers a half, which becomes a rotation of
// 180.
TEST(AnimatedValues, AnUnknownMotionNameYieldsAHalf) {
    Engine engine;
    engine.setAnimatedValue("rotation", "spin", 0.2);
    EXPECT_EQ(engine.getAnimatedFuncName("rotation"), "spin");
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.rotation, 180.0f);
}

// blobSpacing has no track at first; setAnimatedValue creates one.
TEST(AnimatedValues, AMissingTrackIsCreated) {
    Engine engine;
    EXPECT_EQ(engine.getAnimatedFuncName("blobSpacing"), "");
    engine.setAnimatedValue("blobSpacing", "sinLoop", 0.5);
    EXPECT_EQ(engine.getAnimatedFuncName("blobSpacing"), "sinLoop");
    EXPECT_EQ(trackOf(engine, "blobSpacing").funcParams, json({{"speed", 0.5}}));
}

// Parameters that are not an object are handed the speed as an empty object would be.
TEST(AnimatedValues, ParametersThatAreNotAnObjectAreTakenAsAnEmptyObject) {
    // With a different name, the non-object parameters are replaced by {"speed": 0.5}. With the
    // same name, the track is left exactly as it was.
    for (const std::string funcName : {"randX", "sinLoop"}) {
        Engine engine;
        tracksOf(engine).addFuncTrack("posX", "sinLoop", countingMotion(), "not an object");
        EXPECT_NO_THROW(engine.setAnimatedValue("posX", funcName, 0.5));
        const AnimationTrack& track = trackOf(engine, "posX");
        EXPECT_EQ(track.funcName, funcName);
        if (funcName == "sinLoop") {
            EXPECT_EQ(track.funcParams, json("not an object")) << "the same motion stays untouched";
        } else {
            EXPECT_EQ(track.funcParams, json({{"speed", 0.5}}));
        }
    }
}

// Static tracks and missing tracks both report an empty name.
TEST(AnimatedValues, GetAnimatedFuncName) {
    Engine engine;
    for (const char* name : {"posX", "posY", "rotation", "fontSizeScaleSwings", "width", "nothing"}) {
        EXPECT_EQ(engine.getAnimatedFuncName(name), "") << name;
    }
    engine.setAnimatedValue("fontSizeScaleSwings", "bounceLoop", 0.2);
    EXPECT_EQ(engine.getAnimatedFuncName("fontSizeScaleSwings"), "bounceLoop");
}

TEST(AnimatedValues, AvailableFunctionsInRegistrationOrder) {
    EXPECT_EQ(Engine::getAvailableAnimationFunctions(), kMotionNames);
}

}  // namespace
