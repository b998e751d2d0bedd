// Animation tracks: static, keyframed and function tracks, and the track set.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "AnimationTrack.h"
#include "CountingMotion.h"

namespace {

using nlohmann::json;

TEST(AnimationTrack, StartsEmpty) {
    const AnimationTrack track(InterpType::Smoothstep);
    EXPECT_TRUE(track.keyframes.empty());
    EXPECT_EQ(track.interpType, InterpType::Smoothstep);
    EXPECT_FALSE(track.func);
    EXPECT_TRUE(track.funcName.empty());
    EXPECT_TRUE(track.funcParams.is_null());
    EXPECT_EQ(AnimationTrack().interpType, InterpType::Linear);
}

TEST(AnimationTrack, KeyframedValues) {
    const std::map<int32_t, double> ramp = {{0, 0}, {10, 10}};
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const int32_t highest = std::numeric_limits<int32_t>::max();
    const struct {
        std::map<int32_t, double> keyframes;
        InterpType interp;
        int frame;
        double expected;
    } cases[] = {
        {ramp, InterpType::Linear, 5, 5},
        {ramp, InterpType::Linear, 3, 3},
        {ramp, InterpType::Linear, -3, 0},  // before the first keyframe
        {ramp, InterpType::Linear, 25, 10},  // after the last
        {ramp, InterpType::Linear, 10, 10},
        {ramp, InterpType::Smoothstep, 5, 5},
        {ramp, InterpType::Smoothstep, 3, 2.16},
        {ramp, InterpType::Hold, 3, 0},
        {ramp, InterpType::Hold, 9, 0},
        {ramp, InterpType::Hold, 10, 10},
        {ramp, static_cast<InterpType>(7), 3, 0},  // unknown kinds hold
        {ramp, static_cast<InterpType>(-1), 9, 0},
        {{{-1, 0.7}, {0, 0}, {10, 1}}, InterpType::Linear, 5, 0.7},  // frame -1 is the static value
        {{{-1, 0.7}, {0, 0}, {10, 1}}, InterpType::Linear, 10, 0.7},
        {{{-5, 2}, {5, 4}}, InterpType::Linear, 0, 3},  // frames below -1 are ordinary keyframes
        {{{-5, 2}, {5, 4}}, InterpType::Linear, -1, 2.8},
        {{{4, 9}}, InterpType::Linear, -100, 9},
        {{}, InterpType::Linear, 0, 0},  // no keyframes, no function
        // Keyframes the whole int32 range apart must not overflow the frame differences.
        {{{lowest, 0}, {highest, 1}}, InterpType::Linear, 0, 2147483648.0 / 4294967295.0},
        {{{lowest, 0}, {highest, 1}}, InterpType::Linear, highest - 1, 4294967294.0 / 4294967295.0},
    };
    // The keyframes are assigned directly, so the interpolation kind chosen in the constructor is
    // the only other state.
    for (const auto& c : cases) {
        AnimationTrack track(c.interp);
        track.keyframes = c.keyframes;
        EXPECT_NEAR(track.getValue(c.frame), c.expected, 1e-12)
            << "interp " << static_cast<int>(c.interp) << " frame " << c.frame;
    }
}

// countingMotion answers 1, 2, 3 on successive calls whatever the frame. A function track
// therefore outranks the keyframes, including the static −1 entry, and each getValue call advances
// it once.
TEST(AnimationTrack, AFunctionTrackStepsOncePerEvaluationAndIgnoresKeyframes) {
    AnimationTrack track;
    track.keyframes = {{-1, 0.7}, {0, 5}};
    track.setFuncTrack(countingMotion(), "count", {{"speed", 1}});
    EXPECT_EQ(track.getValue(3), 1);
    EXPECT_EQ(track.getValue(3), 2);
    EXPECT_EQ(track.getValue(-1), 3);
    EXPECT_EQ(track.keyframes.size(), 2u) << "setFuncTrack leaves keyframes alone";
    EXPECT_EQ(track.funcName, "count");
    EXPECT_EQ(track.funcParams, json({{"speed", 1}}));
}

// After one evaluation both the copy and the original answer 2 next. The counter captured in the
// function is therefore duplicated with the track, not shared.
TEST(AnimationTrack, ACopyContinuesIndependently) {
    AnimationTrack original;
    original.setFuncTrack(countingMotion(), "count", nullptr);
    original.getValue(0);
    AnimationTrack copy = original;
    EXPECT_EQ(copy.getValue(0), 2);
    EXPECT_EQ(copy.getValue(0), 3);
    EXPECT_EQ(original.getValue(0), 2);
}

// setStaticValue resets the interpolation to Linear and clears the function, its name and its
// parameters. It leaves only the static keyframe {−1: value}, so any frame reads that value.
TEST(AnimationSet, SetStaticValueReplacesTheWholeTrack) {
    AnimationSet set;
    set.addFuncTrack("posX", "count", countingMotion(), {{"speed", 0.3}});
    set.tracks.at("posX").interpType = InterpType::Hold;
    set.setStaticValue("posX", 0.25);
    const AnimationTrack& track = set.tracks.at("posX");
    EXPECT_FALSE(track.func);
    EXPECT_TRUE(track.funcName.empty());
    EXPECT_TRUE(track.funcParams.is_null());
    EXPECT_EQ(track.interpType, InterpType::Linear);
    EXPECT_EQ(track.keyframes, (std::map<int32_t, double>{{-1, 0.25}}));
    EXPECT_EQ(track.getValue(99), 0.25);
}

// addFuncTrack likewise empties the keyframes and puts the interpolation back to Linear.
TEST(AnimationSet, AddFuncTrackReplacesTheWholeTrack) {
    AnimationSet set;
    set.setStaticValue("posY", 0.6);
    set.tracks.at("posY").interpType = InterpType::Smoothstep;
    set.addFuncTrack("posY", "count", countingMotion(), {{"speed", 0.2}});
    const AnimationTrack& track = set.tracks.at("posY");
    EXPECT_TRUE(track.keyframes.empty());
    EXPECT_EQ(track.interpType, InterpType::Linear);
    EXPECT_EQ(track.funcName, "count");
    EXPECT_EQ(track.funcParams, json({{"speed", 0.2}}));
    EXPECT_EQ(track.getValue(0), 1);
}

// The second addFuncTrack installs a new counter, so evaluation starts again at 1 instead of
// continuing at 2.
TEST(AnimationSet, ReplacingAFunctionTrackRestartsTheMotion) {
    AnimationSet set;
    set.addFuncTrack("rotation", "count", countingMotion(), nullptr);
    set.tracks.at("rotation").getValue(0);
    set.addFuncTrack("rotation", "count", countingMotion(), nullptr);
    EXPECT_EQ(set.tracks.at("rotation").getValue(0), 1);
}

// Track names are not checked; even the empty name creates its own track.
TEST(AnimationSet, CreatesAnyName) {
    AnimationSet set;
    set.setStaticValue("", 1);
    set.setStaticValue("anything", 2);
    EXPECT_EQ(set.tracks.size(), 2u);
    EXPECT_EQ(set.tracks.at("anything").getValue(0), 2);
}

}  // namespace
