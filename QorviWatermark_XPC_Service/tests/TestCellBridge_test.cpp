/*
 * Checks TestCellBridge against the LibQorvilineWatermark engine it holds, which the tests read
 * through TestCellBridgeProbe. Setters write into the engine, but the getters report values from
 * the last evaluation. Each call to width() or height() runs one evaluation, which moves every
 * running motion one step. Motion numbers 1 to 9 pick entries of getAvailableAnimationFunctions()
 * in order, and 0 keeps a track still. Colours are stored as bytes and read back through arrays
 * shared on a thread.
 */
#include "TestCellBridge.h"

#include <AppKit/NSFont.h>
#include <Foundation/NSLog.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <nlohmann/json.hpp>


using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct TestCellBridgeProbe {
    // Reads the bridge's _engine member, so tests can check the engine's stored state without the
    // bridge's getters.
    static const LibQorvilineWatermark& engine(const TestCellBridge& bridge) { return *bridge._engine; }
};

namespace {

const LibQorvilineWatermark& engineOf(const TestCellBridge& bridge) {
    return TestCellBridgeProbe::engine(bridge);
}

// The engine's description of one track: funcName, funcParams, keyframes.
nlohmann::json trackOf(const TestCellBridge& bridge, const std::string& name) {
    // Parses the engine's whole JSON on every call and picks the track by name under animSet. at()
    // throws if a key is missing, which fails the test.
    return nlohmann::json::parse(engineOf(bridge).toJsonString()).at("animSet").at(name);
}

// Round-trips through float to match what a float member reads back. 0.1 becomes
// 0.100000001490116119384765625, which is why the default speed is not equal to 0.1.
double asStoredFloat(double value) { return static_cast<double>(static_cast<float>(value)); }

// width() is called only for its effect: each call evaluates the tracks once, so two calls move
// motions two steps.
void evaluate(TestCellBridge& bridge) { (void)bridge.width(); }

}  // namespace

TEST(TestCellBridge, NewBridgeHoldsTheEngineWithPresetPiaoDong) {
    TestCellBridge bridge;
    EXPECT_EQ(bridge.getPosX_index(), 4);  // randX
    EXPECT_EQ(bridge.getPosY_index(), 4);
    EXPECT_EQ(bridge.getRotation_index(), 0);
    EXPECT_EQ(bridge.getFontSizeScaleSwings_index(), 0);
    EXPECT_EQ(bridge.getLayout(), 0);
    EXPECT_EQ(bridge.getSpeed(), asStoredFloat(0.1));
    EXPECT_NE(bridge.getSpeed(), 0.1);
    EXPECT_EQ(bridge.getText(), "@Qorvi水印🏓🥰");
    EXPECT_EQ(bridge.getFontSize(), 40);
    EXPECT_EQ(bridge.width(), 400);
    EXPECT_EQ(bridge.height(), 300);
    EXPECT_EQ(engineOf(bridge).fontName, "PingFang SC");
}

TEST(TestCellBridge, ClassLevelListsComeFromTheEngine) {
    // The order matters because motion number n selects entry n - 1, so 4 is randX, 5 linearOnce
    // and 6 linearLoop, as the other tests expect.
    EXPECT_THAT(TestCellBridge::getAvailableAnimationFunctions(),
                ElementsAre("randomDrift", "blinkAndDrift", "sinLoop", "randX", "linearOnce",
                            "linearLoop", "elasticLoop", "bounceLoop", "easeOutExpoLoop"));
    EXPECT_THAT(TestCellBridge::getALLPresets(),
                ElementsAre("随意飘动", "飘动", "跳动水印", "左右运动", "上下运动", "动态全屏"));
}

// An absent or empty text is stored as one space. Any other text, even only spaces or a trailing
// newline, is kept byte for byte.
TEST(TestCellBridge, TextIsNeverEmpty) {
    const struct {
        std::optional<std::string> text;
        std::string stored;
    } cases[] = {
        {std::nullopt, " "},
        {"", " "},
        {"a", "a"},
        {"  ", "  "},
        {"水印🏓 \n", "水印🏓 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TestCellBridge bridge;
        bridge.setText(c.text);
        EXPECT_EQ(bridge.getText(), c.stored);
    }
}

TEST(TestCellBridge, StaticSettersReachTheMembersAtTheNextEvaluation) {
    const struct {
        const char* what;
        std::function<void(TestCellBridge&)> set;
        std::function<double(const TestCellBridge&)> get;
        double stored;
    } cases[] = {
        {"fontSize", [](auto& b) { b.setfontSize(72); }, [](auto& b) { return b.getFontSize(); }, 72},
        {"opacity", [](auto& b) { b.setOpacity(0.5); }, [](auto& b) { return b.getOpacity(); }, 0.5},
        {"letterSpacing", [](auto& b) { b.setLetterSpacing(3.3); },
         [](auto& b) { return b.getLetterSpacing(); }, asStoredFloat(3.3)},
        {"blobSpacing", [](auto& b) { b.setBlobSpacing(12.1); },
         [](auto& b) { return b.getBlobSpacing(); }, asStoredFloat(12.1)},
        {"fontSizeScale", [](auto& b) { b.setFontSizeScale(1.7); },
         [](auto& b) { return b.getFontSizeScale(); }, asStoredFloat(1.7)},
        {"blobOffsetFactor", [](auto& b) { b.setBlobOffsetFactor(0.3); },
         [](auto& b) { return b.getBlobOffsetFactor(); }, asStoredFloat(0.3)},
        {"strokeWidth", [](auto& b) { b.setStrokeWidth(2.5); },
         [](auto& b) { return b.getStrokeWidth(); }, 2.5},
        {"posX", [](auto& b) { b.setPosX(0, 0.3); }, [](auto& b) { return b.getPosX(); },
         asStoredFloat(0.3)},
        {"posY", [](auto& b) { b.setPosY(0, 0.7); }, [](auto& b) { return b.getPosY(); },
         asStoredFloat(0.7)},
        {"rotation, in degrees", [](auto& b) { b.setRotation(0, 0.25); },
         [](auto& b) { return b.getRotation(); }, 90},
    };
    // For each member, the read right after the setter must still show the old value, and only the
    // next evaluation shows the new one. Float-stored members come back through asStoredFloat, and
    // rotation is set in turns, so 0.25 reads as 90 degrees.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestCellBridge bridge;
        evaluate(bridge);
        const double before = c.get(bridge);
        c.set(bridge);
        EXPECT_EQ(c.get(bridge), before) << "the getter reads the last evaluation";
        evaluate(bridge);
        EXPECT_EQ(c.get(bridge), c.stored);
    }
}

TEST(TestCellBridge, WidthAndHeightEvaluateTheTracks) {
    TestCellBridge bridge;
    // The setters only stage the size. The first width() call evaluates and applies it, so that
    // same call already returns 1920.
    bridge.setWidth(1920);
    bridge.setHeight(1080);
    EXPECT_EQ(engineOf(bridge).width, 400) << "not before an evaluation";
    EXPECT_EQ(bridge.width(), 1920);
    EXPECT_EQ(bridge.height(), 1080);
}

TEST(TestCellBridge, EveryEvaluationAdvancesTheMotionsOneStep) {
    // Rotation runs linearLoop at the fixed speed 0.2: legs of trunc(60 / 0.4) = 150 steps from 1.
    TestCellBridge bridge;
    bridge.setRotation(6, 0.9);
    // The falling leg in turns loses 1/150 per step, and the 0.9 passed above does not set the
    // start. The first read is 1.0 = 360 degrees, two more steps give 148/150 = 355.2 degrees and
    // one more 147/150 = 352.8 degrees. Entry 1 is passed over by the paired calls.
    const double expected[] = {1.0, 149.0 / 150, 148.0 / 150, 147.0 / 150};
    EXPECT_FLOAT_EQ(bridge.width(), 400);
    EXPECT_FLOAT_EQ(bridge.getRotation(), expected[0] * 360);
    (void)bridge.width();
    (void)bridge.height();
    EXPECT_FLOAT_EQ(bridge.getRotation(), expected[2] * 360) << "two calls, two steps";
    bridge.setRotation(6, 0.1);  // the same motion number keeps the motion going
    evaluate(bridge);
    EXPECT_FLOAT_EQ(bridge.getRotation(), expected[3] * 360);
    bridge.setRotation(5, 0.1);  // a new number starts linearOnce from its beginning
    evaluate(bridge);
    EXPECT_EQ(bridge.getRotation(), 0.0);
    EXPECT_EQ(bridge.getRotation_index(), 5);
}

TEST(TestCellBridge, AnimatedSettersChooseTheMotionByNumber) {
    const struct {
        const char* what;
        std::function<void(TestCellBridge&, int32_t)> set;
        std::function<int32_t(TestCellBridge&)> index;
        const char* track;
    } setters[] = {
        {"posX", [](auto& b, int32_t n) { b.setPosX(n, 0.25); }, [](auto& b) { return b.getPosX_index(); },
         "posX"},
        {"posY", [](auto& b, int32_t n) { b.setPosY(n, 0.25); }, [](auto& b) { return b.getPosY_index(); },
         "posY"},
        {"rotation", [](auto& b, int32_t n) { b.setRotation(n, 0.25); },
         [](auto& b) { return b.getRotation_index(); }, "rotation"},
        {"fontSizeScaleSwings", [](auto& b, int32_t n) { b.setFontSizeScaleSwings(n, 0.25); },
         [](auto& b) { return b.getFontSizeScaleSwings_index(); }, "fontSizeScaleSwings"},
    };
    const auto names = TestCellBridge::getAvailableAnimationFunctions();
    for (const auto& s : setters) {
        SCOPED_TRACE(s.what);
        // For each valid number, the stored index equals n and the engine's track names function n
        // - 1. Number 0 is tried after the loop because it gives a still track whose first
        // keyframe holds the value passed.
        for (int32_t n = 1; n <= 9; ++n) {
            SCOPED_TRACE(n);
            TestCellBridge bridge;
            s.set(bridge, n);
            EXPECT_EQ(s.index(bridge), n);
            EXPECT_EQ(trackOf(bridge, s.track).at("funcName"), names[n - 1]);
        }
        TestCellBridge bridge;
        s.set(bridge, 0);
        EXPECT_EQ(s.index(bridge), 0);
        EXPECT_EQ(trackOf(bridge, s.track).at("keyframes").at(0).at("value"), 0.25);
    }
}

TEST(TestCellBridge, PositionMotionsRunAtTheEngineSpeedRotationAndSwingsAt02) {
    TestCellBridge bridge;
    bridge.setSpeed(0.5);
    EXPECT_EQ(bridge.getSpeed(), 0.5);
    bridge.setPosX(6, 0);
    bridge.setPosY(3, 0);
    bridge.setRotation(7, 0);
    bridge.setFontSizeScaleSwings(8, 0);
    // Only the position tracks take the bridge speed of 0.5, while rotation and swings carry 0.2
    // whatever the speed is.
    EXPECT_EQ(trackOf(bridge, "posX").at("funcParams").at("speed"), 0.5);
    EXPECT_EQ(trackOf(bridge, "posY").at("funcParams").at("speed"), 0.5);
    EXPECT_EQ(trackOf(bridge, "rotation").at("funcParams").at("speed"), 0.2);
    EXPECT_EQ(trackOf(bridge, "fontSizeScaleSwings").at("funcParams").at("speed"), 0.2);
}

TEST(TestCellBridge, MotionNumbersThatNameNoMotionPassTheEmptyName) {
    // 10 is one past the last motion number, and the rest are a negative number and both int32_t
    // extremes. Each reads back as index 0.
    for (const int32_t n : {10, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(n);
        TestCellBridge running;  // posX runs randX after the preset
        running.setPosX(n, 0.3);
        EXPECT_EQ(running.getPosX_index(), 0);
        evaluate(running);
        EXPECT_EQ(running.getPosX(), 0.5) << "the engine's constant fallback";

        TestCellBridge still;
        still.setPosX(0, 0.3);
        // This call passes 0.9, yet the read below stays 0.3, because the index becomes 0 but the
        // still track's earlier keyframe is not replaced.
        still.setPosX(n, 0.9);
        EXPECT_EQ(still.getPosX_index(), 0);
        evaluate(still);
        EXPECT_EQ(still.getPosX(), asStoredFloat(0.3)) << "a static track keeps its value";
    }
}

TEST(TestCellBridge, LayoutOutsideZeroToTwoBecomesZero) {
    const struct {
        int32_t layout;
        int32_t stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        TestCellBridge bridge;
        // 2 - stored always differs from the expected layout: stored 0 starts at 2, stored 2 at 0,
        // and stored 1 at 1 but then expects 1 from input 1 itself. This keeps an untouched value
        // from passing by accident in the clamping cases.
        bridge.setLayout(2 - c.stored);  // start from a different value
        bridge.setLayout(c.layout);
        EXPECT_EQ(bridge.getLayout(), c.stored);
    }
}

TEST(TestCellBridge, ColoursArePackedIntoBytesAndReadBackInSinglePrecision) {
    const struct {
        const char* what;
        void (TestCellBridge::*set)(double, double, double, double);
        const double* (TestCellBridge::*get)() const;
        WatermarkColor LibQorvilineWatermark::*member;
    } colours[] = {
        {"fill", &TestCellBridge::setColor, &TestCellBridge::getRGBAColor, &LibQorvilineWatermark::color},
        {"stroke", &TestCellBridge::setStrokeColor, &TestCellBridge::getStrokeColorRGBA,
         &LibQorvilineWatermark::strokeColor},
    };
    // Each channel is scaled by 255 and truncated, not rounded: 0.7 gives 178.5, stored as 178,
    // and 0.999 gives 254.745, stored as 254. Values outside 0 to 1 wrap modulo 256: -1.0 gives
    // -255, stored as 1; 2.0 gives 510, stored as 254; 1.5 gives 382.5, stored as 126. NaN,
    // infinity and 1e300 store 0.
    const struct {
        double r, g, b, a;
        uint8_t bytes[4];
    } cases[] = {
        {0.7, 0, 0, 1, {178, 0, 0, 255}},
        {0.5, 0.25, 0.999, 0.0, {127, 63, 254, 0}},
        {-1.0, 2.0, 1.5, -0.001, {1, 254, 126, 0}},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, 1,
         {0, 0, 0, 255}},
    };
    for (const auto& colour : colours) {
        for (const auto& c : cases) {
            SCOPED_TRACE(colour.what);
            SCOPED_TRACE(c.r);
            TestCellBridge bridge;
            (bridge.*colour.set)(c.r, c.g, c.b, c.a);
            const WatermarkColor stored = engineOf(bridge).*colour.member;
            EXPECT_THAT((std::vector<uint8_t>{stored.r, stored.g, stored.b, stored.a}),
                        ElementsAre(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]));
            const double* rgba = (bridge.*colour.get)();
            for (int i = 0; i < 4; ++i) {
                // The read-back is the byte divided by 255 in float, then widened. So 178 reads as
                // float(178 / 255), not as the double quotient.
                EXPECT_EQ(rgba[i], static_cast<double>(static_cast<float>(c.bytes[i]) / 255.0f));
            }
        }
    }
}

TEST(TestCellBridge, ColourReadOutsAreSharedByAllBridges) {
    TestCellBridge first;
    TestCellBridge second;
    first.setColor(1, 0, 0, 1);
    second.setColor(0, 1, 0, 1);
    const double* fromFirst = first.getRGBAColor();
    EXPECT_EQ(fromFirst[0], 1.0);
    const double* fromSecond = second.getRGBAColor();
    // Both bridges hand out the same array on this thread, so an old pointer shows whatever the
    // latest read-out wrote. Copy the four values before reading another bridge.
    EXPECT_EQ(fromFirst, fromSecond);
    EXPECT_EQ(fromFirst[0], 0.0) << "the second read-out overwrote the first";
    EXPECT_NE(first.getStrokeColorRGBA(), fromFirst) << "fill and stroke have arrays of their own";
}

TEST(TestCellBridge, FontNamesResolveToTheirFamilyOrAreLogged) {
    const std::string noFont = "无法创建字体，名称可能无效: ";
    // The expected family is taken from NSFont at run time, because the substitute for Helvetica
    // comes from the font configuration, not from this test.
    const auto helvetica = NSFont::fontWithName("Helvetica", 12);
    ASSERT_TRUE(helvetica.has_value());
    // A name with no font logs the prefix followed by the name, and an empty name logs the prefix
    // alone. An absent name logs nothing. All three leave the default PingFang SC.
    const struct {
        const char* what;
        std::optional<std::string> name;
        std::string family;
        std::vector<std::string> log;
    } cases[] = {
        {"family", "DejaVu Serif", "DejaVu Serif", {}},
        {"PostScript name of a face", "DejaVuSans-Bold", "DejaVu Sans", {}},
        {"full name of a face", "DejaVu Sans Mono Bold Oblique", "DejaVu Sans Mono", {}},
        {"name the font configuration substitutes", "Helvetica", helvetica->familyName(), {}},
        {"no such font", "NoSuchFontXYZ", "PingFang SC", {noFont + "NoSuchFontXYZ"}},
        {"empty name", "", "PingFang SC", {noFont}},
        {"absent name", std::nullopt, "PingFang SC", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestCellBridge bridge;
        // The sink is made before the setter, so it collects exactly what that call logs.
        SystemLogSink sink;
        bridge.setfontName(c.name);
        EXPECT_EQ(engineOf(bridge).fontName, c.family);
        EXPECT_EQ(sink.lines(), c.log);
    }
}

TEST(TestCellBridge, AFailedFontLookupKeepsTheFontSetBefore) {
    TestCellBridge bridge;
    bridge.setfontName("DejaVu Serif");
    // The failed lookup leaves the font set before in place, with no fall back to the default.
    bridge.setfontName("NoSuchFontXYZ");
    EXPECT_EQ(engineOf(bridge).fontName, "DejaVu Serif");
}

TEST(TestCellBridge, PresetsLoadByName) {
    TestCellBridge bridge;
    bridge.setText("mine");
    // This preset keeps the user's text and layout 0, makes posX still and gives posY motion 6.
    bridge.fromJsonString_name("上下运动");
    EXPECT_EQ(bridge.getPosX_index(), 0);
    EXPECT_EQ(bridge.getPosY_index(), 6);  // linearLoop
    EXPECT_EQ(bridge.getText(), "mine");
    EXPECT_EQ(bridge.getLayout(), 0);

    // This preset also replaces the text and sets layout 2, so a preset can overwrite what setText
    // stored.
    bridge.fromJsonString_name("动态全屏");
    EXPECT_EQ(bridge.getText(), "动态全屏水印");
    EXPECT_EQ(bridge.getLayout(), 2);
    EXPECT_EQ(bridge.getPosX_index(), 8);  // bounceLoop
    EXPECT_EQ(bridge.getPosY_index(), 2);  // blinkAndDrift
}

TEST(TestCellBridge, AnAbsentPresetNameChangesNothingAnUnknownOneAppliesAnEmptyState) {
    TestCellBridge bridge;
    bridge.setSpeed(0.5);
    bridge.setfontName("DejaVu Serif");
    bridge.setLayout(2);

    // An absent name returns without touching the engine.
    bridge.fromJsonString_name(std::nullopt);
    EXPECT_EQ(bridge.getSpeed(), 0.5);
    EXPECT_EQ(engineOf(bridge).fontName, "DejaVu Serif");
    EXPECT_EQ(bridge.getLayout(), 2);

    // An unknown name resets speed, font and posX motion to the defaults, yet layout keeps 2, so
    // not every field is reset.
    bridge.fromJsonString_name("飘");
    EXPECT_EQ(bridge.getSpeed(), asStoredFloat(0.1));
    EXPECT_EQ(engineOf(bridge).fontName, "PingFang SC");
    EXPECT_EQ(bridge.getLayout(), 2);
    EXPECT_EQ(bridge.getPosX_index(), 4);
}

TEST(TestCellBridge, PixelDataIsTheEnginesBufferForItsFrame) {
    TestCellBridge bridge;
    bridge.setWidth(200);
    bridge.setHeight(100);
    bridge.setPosX(0, 0.5);
    bridge.setPosY(0, 0.5);
    bridge.setOpacity(1);
    bridge.setfontSize(30);
    bridge.setText("QW");
    bridge.setFrame(7);
    const int32_t w = bridge.width();
    const int32_t h = bridge.height();
    // The pointer goes straight into the engine's vector, which holds width * height RGBA bytes
    // for frame 7.
    const uint8_t* pixels = bridge.pixelData();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels, engineOf(bridge).pixels.data()) << "no copy";
    ASSERT_EQ(engineOf(bridge).pixels.size(), static_cast<size_t>(w) * h * 4);
    EXPECT_EQ(engineOf(bridge).frame, 7);
    int drawn = 0;
    // Starting at index 3 and stepping by 4 visits only the alpha byte of each RGBA pixel.
    for (int i = 3; i < w * h * 4; i += 4) drawn += pixels[i] != 0;
    EXPECT_GT(drawn, 0) << "the text leaves some pixels with alpha";
}
