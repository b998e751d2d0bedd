// Evaluating the tracks into the engine's members, and the speed protocol of the position motions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "CountingMotion.h"
#include "EngineTracks.h"

namespace {

using nlohmann::json;
using Engine = LibQorvilineWatermark;

// ---- syncFromAnimSet ------------------------------------------------------------------------

TEST(Sync, EachTrackReachesItsMember) {
    // Each row sets one track, then reads its member back as a double so int and float members
    // share one column. The expected values show the conversions: width 19.9 truncates to 19,
    // height -2.5 to -2, and rotation 0.25 turns becomes 90 degrees. Float members are compared
    // with the float literal widened (0.3f), not with 0.3.
    const struct {
        const char* track;
        double value;
        std::function<double(const Engine&)> read;
        double expected;
    } cases[] = {
        {"width", 19.9, [](const Engine& e) { return e.width; }, 19},
        {"height", -2.5, [](const Engine& e) { return e.height; }, -2},
        {"fontSize", 41.5, [](const Engine& e) { return e.fontSize; }, 41.5},
        {"opacity", 0.3, [](const Engine& e) { return e.opacity; }, 0.3f},
        {"posX", 0.1, [](const Engine& e) { return e.posX; }, 0.1f},
        {"posY", 0.2, [](const Engine& e) { return e.posY; }, 0.2f},
        {"rotation", 0.25, [](const Engine& e) { return e.rotation; }, 90},
        {"letterSpacing", 3.5, [](const Engine& e) { return e.letterSpacing; }, 3.5},
        {"blobSpacing", 12, [](const Engine& e) { return e.blobSpacing; }, 12},
        {"blobOffsetFactor", 0.75, [](const Engine& e) { return e.blobOffsetFactor; }, 0.75},
        {"fontSizeScale", 1.5, [](const Engine& e) { return e.fontSizeScale; }, 1.5},
        {"strokeWidth", 2.25, [](const Engine& e) { return e.strokeWidth; }, 2.25},
    };
    Engine engine;
    // Every track is set before a single sync, so one call must update all twelve members
    // together. Constants read the same at any frame, so 7 is arbitrary.
    for (const auto& c : cases) engine.setValue(c.track, c.value);
    engine.syncFromAnimSet(7);
    for (const auto& c : cases) EXPECT_EQ(c.read(engine), c.expected) << c.track;
}

// The expected value is the double product 0.1 * 360 narrowed once to float, which need not equal
// the same product computed in float.
TEST(Sync, RotationTurnsIntoDegreesInDoublePrecision) {
    Engine engine;
    engine.setValue("rotation", 0.1);
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.rotation, static_cast<float>(0.1 * 360));
}

// Out-of-range sizes saturate instead of hitting an undefined conversion.
TEST(Sync, SizesTruncateTowardZeroAndSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    // Around the int32 limits: 2147483647.9 truncates to the maximum, 2147483648.0 and everything
    // beyond, infinity included, saturate to it, the negative side mirrors this, and NaN gives 0.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {{19.9, 19},           {-2.5, -2},           {0.999, 0},           {-0.999, 0},
                 {2147483647.9, most}, {2147483648.0, most}, {1e12, most},         {inf, most},
                 {-2147483648.9, least}, {-2147483649.0, least}, {-1e12, least}, {-inf, least},
                 {std::nan(""), 0}};
    Engine engine;
    // One engine serves every row; each setValue replaces the width track's constant before the
    // next sync.
    for (const auto& c : cases) {
        engine.setValue("width", c.value);
        engine.syncFromAnimSet(0);
        EXPECT_EQ(engine.width, c.expected) << c.value;
    }
}

TEST(Sync, MissingTracksGiveZero) {
    Engine engine;
    EXPECT_EQ(engine.blobSpacing, 0.0f);
    EXPECT_EQ(engine.blobOffsetFactor, 0.0f);
    // With the fontSize track erased, sync finds nothing to evaluate and writes 0 rather than
    // keeping the previous member value.
    tracksOf(engine).tracks.erase("fontSize");
    engine.syncFromAnimSet(3);
    EXPECT_EQ(engine.fontSize, 0.0f);
}

TEST(Sync, EvaluatesEachOfTheTwelveTracksOncePerCall) {
    const char* synced[] = {"width",       "height",           "fontSize",      "opacity",
                            "posX",        "posY",             "rotation",      "letterSpacing",
                            "blobSpacing", "blobOffsetFactor", "fontSizeScale", "strokeWidth"};
    Engine engine;
    // Every synced track is replaced by a counting motion. fontSizeScaleSwings gets one too, to
    // show that sync does not touch it.
    for (const char* name : synced) tracksOf(engine).addFuncTrack(name, "count", countingMotion(), nullptr);
    tracksOf(engine).addFuncTrack("fontSizeScaleSwings", "count", countingMotion(), nullptr);
    engine.syncFromAnimSet(0);
    engine.syncFromAnimSet(500);
    engine.syncFromAnimSet(-1);
    // The check's own getValue is the fourth call, so 4 means each of the three syncs evaluated
    // every track exactly once, whatever the frame (0, 500 or -1). The swing track's 1 is this
    // call alone.
    for (const char* name : synced) EXPECT_EQ(trackOf(engine, name).getValue(0), 4) << name;
    EXPECT_EQ(trackOf(engine, "fontSizeScaleSwings").getValue(0), 1) << "left to the renderer";
}

TEST(Sync, TheFrameReachesKeyframedTracks) {
    Engine engine;
    // Keyframes at frames 0 and 10 with values 100 and 200: frame 5 lies halfway and gives 150,
    // and frame 10 gives the endpoint 200.
    tracksOf(engine).tracks.at("width").keyframes = {{0, 100}, {10, 200}};
    engine.syncFromAnimSet(5);
    EXPECT_EQ(engine.width, 150);
    engine.syncFromAnimSet(10);
    EXPECT_EQ(engine.width, 200);
}

TEST(Sync, LeavesPlainMembersAlone) {
    Engine engine;
    // layout, color, text and speed are plain members with no track behind them, so sync must
    // leave them as set.
    engine.layout = 1;
    engine.color = {1, 2, 3, 4};
    engine.text = "x";
    engine.speed = 0.3f;
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.layout, 1);
    EXPECT_EQ(engine.color.r, 1);
    EXPECT_EQ(engine.text, "x");
    EXPECT_EQ(engine.speed, 0.3f);
}

// ---- setSpeed ------------------------------------------------------------------------------------

// The position motions as linear loops, so that a restart shows as the value 1.
class SetSpeed : public ::testing::Test {
protected:
    void SetUp() override {
        // The third argument ends up as the motion's "speed" parameter (0.5, as
        // MinusOneForcesTheNextSpeedThrough reads back).
        engine.setAnimatedValue("posX", "linearLoop", 0.5);
        engine.setAnimatedValue("posY", "linearLoop", 0.5);
    }
    // at() throws when the track's parameters hold no "speed" entry, so a missing speed fails the
    // test instead of comparing null.
    json speedOf(const char* track) { return trackOf(engine, track).funcParams.at("speed"); }

    Engine engine;
};

TEST_F(SetSpeed, ANewSpeedRebuildsBothPositionMotions) {
    // Two syncs move both loops past their start, so the 1.0 after setSpeed can only come from a
    // rebuild.
    engine.syncFromAnimSet(0);
    engine.syncFromAnimSet(0);
    engine.setSpeed(0.3);
    EXPECT_EQ(speedOf("posX"), 0.3);
    EXPECT_EQ(speedOf("posY"), 0.3);
    EXPECT_EQ(engine.speed, 0.3f);
    EXPECT_EQ(engine.lastSpeed, 0.3f);
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.posX, 1.0f) << "restarted";
    engine.syncFromAnimSet(0);
    // posY was rebuilt in the same setSpeed call and evaluated once by the previous sync; this
    // second evaluation reads 0.99.
    EXPECT_FLOAT_EQ(engine.posY, 0.99f) << "legs of 100 evaluations at speed 0.3";
}

TEST_F(SetSpeed, TheSameSpeedInSinglePrecisionChangesNothing) {
    engine.setSpeed(0.3);
    engine.syncFromAnimSet(0);
    // nextafter gives the next double above 0.3, and 0.3f widened differs from 0.3 too, yet both
    // narrow to the same float as 0.3, so none counts as a new speed.
    for (const double again : {0.3, std::nextafter(0.3, 1.0), static_cast<double>(0.3f)}) {
        engine.setSpeed(again);
        EXPECT_EQ(speedOf("posX"), 0.3) << again;
    }
    engine.syncFromAnimSet(0);
    // A rebuild would have restarted the loop at 1.0; 0.99 shows the motion kept running.
    EXPECT_FLOAT_EQ(engine.posX, 0.99f) << "the motion ran on";
}

TEST_F(SetSpeed, OnlyMotionsTakePart) {
    engine.setValue("posX", 0.5);
    engine.setAnimatedValue("posY", "randX", 0.2);  // replaces the linear loop
    engine.setAnimatedValue("rotation", "sinLoop", 0.2);
    engine.setSpeed(0.5);
    // setValue stores a constant as a single keyframe at frame -1 with no motion, so setSpeed has
    // nothing to change there.
    EXPECT_EQ(trackOf(engine, "posX").keyframes, (std::map<int32_t, double>{{-1, 0.5}}));
    EXPECT_FALSE(trackOf(engine, "posX").func);
    // posY's random motion takes the new speed, and its parameters hold only that speed.
    EXPECT_EQ(trackOf(engine, "posY").funcParams, json({{"speed", 0.5}}));
    // rotation has a motion but is not a position track, so it keeps its own speed of 0.2.
    EXPECT_EQ(trackOf(engine, "rotation").funcParams, json({{"speed", 0.2}}));
    EXPECT_EQ(engine.speed, 0.5f);
    EXPECT_EQ(engine.lastSpeed, 0.5f);
}

TEST_F(SetSpeed, MinusOneForcesTheNextSpeedThrough) {
    // A fresh engine's last speed already compares equal to -1, so this call is ignored: the speed
    // stays 1.0 and posX keeps 0.5.
    engine.setSpeed(-1.0);  // already the last speed: nothing happens
    EXPECT_EQ(speedOf("posX"), 0.5);
    EXPECT_EQ(engine.speed, 1.0f);

    engine.setSpeed(0.1);
    // Storing -1 as the last speed makes any following speed, even 0.1 again, differ from it and
    // go through.
    engine.setSpeed(-1.0);
    EXPECT_EQ(speedOf("posX"), -1.0);
    EXPECT_EQ(engine.lastSpeed, -1.0f);
    EXPECT_EQ(engine.speed, -1.0f);
    engine.setSpeed(0.1);
    EXPECT_EQ(speedOf("posY"), 0.1);
    EXPECT_EQ(engine.lastSpeed, 0.1f);
}

TEST_F(SetSpeed, NaNNeverCountsAsTheLastSpeed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is stored as the last speed. Since NaN never equals itself, the second call below
    // rebuilds again and posX restarts at 1.0.
    engine.setSpeed(nan);
    EXPECT_TRUE(std::isnan(engine.lastSpeed));
    engine.syncFromAnimSet(0);
    engine.setSpeed(nan);
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.posX, 1.0f) << "rebuilt again";
}

TEST_F(SetSpeed, KeepsTheOtherParameters) {
    // Replaces posX's motion with a counting one still named linearLoop, carrying an extra
    // parameter besides speed.
    tracksOf(engine).addFuncTrack("posX", "linearLoop", countingMotion(), {{"speed", 0.2}, {"extra", 1}});
    // The two-argument form targets a single track; only its "speed" entry is overwritten, while
    // "extra" and the motion name stay.
    engine.setSpeed("posX", 0.7);
    EXPECT_EQ(trackOf(engine, "posX").funcParams, json({{"speed", 0.7}, {"extra", 1}}));
    EXPECT_EQ(trackOf(engine, "posX").funcName, "linearLoop");
}

TEST_F(SetSpeed, ANamedTrackWithoutAMotionIsLeftAlone) {
    // An unknown name does not create a track.
    engine.setSpeed("nothing", 0.7);
    EXPECT_EQ(tracksOf(engine).tracks.count("nothing"), 0u);
    tracksOf(engine).tracks.at("width").keyframes = {{0, 100}, {10, 200}};
    // width holds keyframes and no motion, so its two keyframes survive.
    engine.setSpeed("width", 0.7);
    EXPECT_EQ(trackOf(engine, "width").keyframes.size(), 2u);
}

// Parameters that are not an object (a state document can store any value) are handed the speed
// as an empty object would be, as the motion factories read them: the speed change goes through.
TEST_F(SetSpeed, ParametersThatAreNotAnObjectAreTakenAsAnEmptyObject) {
    // Arrays, numbers, strings and booleans in place of the parameter object.
    for (const json& params : {json::array({1}), json(7), json("text"), json(true)}) {
        SCOPED_TRACE(params.dump());
        tracksOf(engine).addFuncTrack("posX", "linearLoop", countingMotion(), params);
        // Forces the speed through on every iteration, as MinusOneForcesTheNextSpeedThrough shows.
        engine.lastSpeed = -1.0f;
        EXPECT_NO_THROW(engine.setSpeed(0.7));
        EXPECT_EQ(engine.lastSpeed, 0.7f);
        EXPECT_EQ(trackOf(engine, "posX").funcParams, json({{"speed", 0.7}}));
        // posY still receives the speed, so an odd posX parameter value does not end the call
        // early.
        EXPECT_EQ(speedOf("posY"), 0.7);
    }
}

TEST_F(SetSpeed, AnUnknownMotionIsRebuiltUnderItsName) {
    // "spin" is a motion name the rebuild does not recognise; it is kept as given.
    engine.setAnimatedValue("posX", "spin", 0.5);
    engine.setSpeed(0.9);
    EXPECT_EQ(engine.getAnimatedFuncName("posX"), "spin");
    EXPECT_EQ(speedOf("posX"), 0.9);
    engine.syncFromAnimSet(0);
    // The rebuilt motion reads 0.5 at frame 0, not the 1.0 a restarted linear loop gives.
    EXPECT_EQ(engine.posX, 0.5f);
}

}  // namespace
