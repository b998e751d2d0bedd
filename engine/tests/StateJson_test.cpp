// The state document: exact text of the writer, the reader's steps and defaults, round trips,
// and every failure the reader and writer can raise.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AnimationTrack.h"
#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "Presets.h"

using nlohmann::json;


namespace {

// Looks a track up by name with at(), so a missing name throws std::out_of_range. It returns a
// reference, so tests can change the track or call getValue on it directly.
AnimationTrack& trackOf(LibQorvilineWatermark& engine, const std::string& name) {
    return engine.impl->animSet.tracks.at(name);
}

// True only when all four channels r, g, b and a match.
bool sameColor(WatermarkColor a, WatermarkColor b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// One static track as the writer lays it out inside "animSet" (two levels deep).
std::string staticTrackText(const std::string& name, const std::string& value) {
    // The value is passed as text so the caller controls exact number formatting, such as
    // "0.2800000011920929". Indentation is eight spaces for the name and twelve for members, as a
    // four-space dump puts a track two levels deep. Members follow in ascending key order, and a
    // static value sits in the single keyframe at frame -1.
    return "        \"" + name + "\": {\n"
           "            \"funcName\": \"\",\n"
           "            \"funcParams\": null,\n"
           "            \"interpType\": 0,\n"
           "            \"isfunction\": false,\n"
           "            \"keyframes\": [\n"
           "                {\n"
           "                    \"frame\": -1,\n"
           "                    \"value\": " + value + "\n"
           "                }\n"
           "            ]\n"
           "        }";
}

// The writer's exact text: four-space indentation, keys in byte order at every level, and floats
// widened to double before printing. For example, the opacity 0.28f comes out as
// 0.2800000011920929.
TEST(StateJsonWriter, NewEngineDocumentIsExact) {
    // The constructor's eleven static tracks, in ascending byte order of their names.
    const std::vector<std::pair<std::string, std::string>> tracks = {
        {"fontSize", "40.0"},     {"fontSizeScale", "1.0"}, {"fontSizeScaleSwings", "0.0"},
        {"height", "300.0"},      {"letterSpacing", "0.0"}, {"opacity", "0.2800000011920929"},
        {"posX", "0.5"},          {"posY", "0.5"},          {"rotation", "0.0"},
        {"strokeWidth", "0.0"},   {"width", "400.0"},
    };
    // The tracks are joined with a comma after each one except the last; with eleven tracks, index
    // 10 ends with a bare newline.
    std::string expected = "{\n    \"animSet\": {\n";
    for (size_t i = 0; i < tracks.size(); ++i) {
        expected += staticTrackText(tracks[i].first, tracks[i].second) + (i + 1 < tracks.size() ? ",\n" : "\n");
    }
    // The top-level members after "animSet" are also in byte order. Each colour is written as a,
    // b, g, r, not in channel order.
    expected +=
        "    },\n"
        "    \"color\": {\n"
        "        \"a\": 255,\n"
        "        \"b\": 0,\n"
        "        \"g\": 0,\n"
        "        \"r\": 255\n"
        "    },\n"
        "    \"fontName\": \"PingFang SC\",\n"
        "    \"layout\": 2,\n"
        "    \"speed\": 1.0,\n"
        "    \"strokeColor\": {\n"
        "        \"a\": 255,\n"
        "        \"b\": 0,\n"
        "        \"g\": 0,\n"
        "        \"r\": 0\n"
        "    },\n"
        "    \"strokeWidth\": 0.0,\n"
        "    \"text\": \"@Qorvi水印🏓🥰\"\n"
        "}";

    // A const engine proves that toJsonString can be called on a const object.
    const LibQorvilineWatermark engine;
    EXPECT_EQ(engine.toJsonString(), expected);
}

// speed and strokeWidth are single precision. 0.1f widened becomes 0.10000000149011612 in the
// text, while 2.5f is exact and prints as 2.5.
TEST(StateJsonWriter, WritesSinglePrecisionMembersWidened) {
    LibQorvilineWatermark engine;
    engine.speed = 0.1f;
    engine.strokeWidth = 2.5f;
    const json doc = json::parse(engine.toJsonString());
    EXPECT_EQ(doc["speed"].get<double>(), static_cast<double>(0.1f));
    EXPECT_NE(engine.toJsonString().find("\"speed\": 0.10000000149011612,"), std::string::npos);
    EXPECT_NE(engine.toJsonString().find("\"strokeWidth\": 2.5,"), std::string::npos);
}

TEST(StateJsonWriter, EscapesAsTheLibraryDoesAndKeepsUtf8Raw) {
    LibQorvilineWatermark engine;
    // Splitting the literal ends the \x01 escape, so the characters after it are never taken as
    // further hex digits.
    engine.text = "a\"b\\c\nd\x01" "é🏓";
    EXPECT_NE(engine.toJsonString().find(R"("text": "a\"b\\c\nd\u0001é🏓")"), std::string::npos);
}

// Keyframes inserted as frame 10 then frame 0 come out sorted by frame. InterpType::Smoothstep is
// written as 2. A function track is written with empty keyframes and its params keys sorted
// ("extra" before "speed").
TEST(StateJsonWriter, WritesTracksOfEveryKind) {
    LibQorvilineWatermark engine;
    AnimationTrack keyed(InterpType::Smoothstep);
    keyed.keyframes = {{10, 1.0}, {0, 0.25}};
    // insert_or_assign adds the track, or replaces one of the same name.
    engine.impl->animSet.tracks.insert_or_assign("keyed", keyed);
    const json params = {{"speed", 0.5}, {"extra", {1, 2}}};
    engine.impl->animSet.addFuncTrack("moving", "sinLoop", makeFunc("sinLoop", params), params);

    const json animSet = json::parse(engine.toJsonString())["animSet"];
    EXPECT_EQ(animSet["keyed"], json::parse(R"({"funcName": "", "funcParams": null, "interpType": 2,
        "isfunction": false, "keyframes": [{"frame": 0, "value": 0.25}, {"frame": 10, "value": 1.0}]})"));
    EXPECT_EQ(animSet["moving"], json::parse(R"({"funcName": "sinLoop", "funcParams": {"extra": [1, 2],
        "speed": 0.5}, "interpType": 0, "isfunction": true, "keyframes": []})"));
}

// The converters can be used on their own: an empty set gives {}, and a colour's keys come out in
// byte order in compact form.
TEST(StateJsonWriter, ConvertersWriteEmptySetAndColour) {
    EXPECT_EQ(json(AnimationSet{}).dump(), "{}");
    EXPECT_EQ(json(WatermarkColor{1, 2, 3, 4}).dump(), R"({"a":4,"b":3,"g":2,"r":1})");
}

// A string with invalid UTF-8 makes the writer throw type_error 316. This holds for the text, the
// font name, a track name used as a key, and a string inside funcParams. Each case gets a fresh
// engine so that one spoiled string can't cause the next case's failure.
TEST(StateJsonWriter, InvalidUtf8FailsWithTypeError316) {
    // Each place where a string of the engine object reaches the document.
    const std::vector<void (*)(LibQorvilineWatermark&)> spoilers = {
        [](LibQorvilineWatermark& e) { e.text = "ok\xff"; },
        [](LibQorvilineWatermark& e) { e.fontName = "\xc3"; },
        [](LibQorvilineWatermark& e) { e.impl->animSet.setStaticValue("bad\xfe", 1); },
        [](LibQorvilineWatermark& e) {
            trackOf(e, "rotation").funcParams = {{"label", "\xed\xa0\x80"}};
        },
    };
    for (size_t i = 0; i < spoilers.size(); ++i) {
        SCOPED_TRACE(i);
        LibQorvilineWatermark engine;
        spoilers[i](engine);
        // Reaching ADD_FAILURE means nothing was thrown. An exception of another type escapes the
        // catch and fails the test.
        try {
            (void)engine.toJsonString();
            ADD_FAILURE() << "no exception";
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 316);
        }
    }
}

// Write, read into a fresh engine, then write again must give identical text. Every member must
// also arrive with its value, including a Hold keyframe track and two motion tracks.
TEST(StateJsonRoundTrip, WriteReadWriteGivesTheSameDocument) {
    LibQorvilineWatermark source;
    source.text = "水印 \"quoted\"\ttab";
    source.color = {1, 2, 3, 4};
    source.strokeColor = {250, 251, 252, 253};
    source.layout = 1;
    source.fontName = "DejaVu Sans";
    source.setStrokeWidth(1.75f);
    source.setAnimatedValue("posX", "randX", 0.3);
    source.setAnimatedValue("rotation", "sinLoop", 0.2);
    AnimationTrack keyed(InterpType::Hold);
    keyed.keyframes = {{-5, 2.0}, {5, 4.0}};
    source.impl->animSet.tracks.insert_or_assign("fontSizeScale", keyed);
    source.setSpeed(0.25);  // exact in single precision, so the rebuilt motions match
    // Advancing the source five frames changes its motion state. The written text still equals the
    // copy's, so motion progress is not part of the document.
    for (int i = 0; i < 5; ++i) {
        source.syncFromAnimSet(i);
    }

    const std::string written = source.toJsonString();
    LibQorvilineWatermark copy;
    // fromJsonString is static and fills an engine the caller already owns.
    LibQorvilineWatermark::fromJsonString(written, copy);
    EXPECT_EQ(copy.toJsonString(), written);

    EXPECT_EQ(copy.text, source.text);
    EXPECT_TRUE(sameColor(copy.color, source.color));
    EXPECT_TRUE(sameColor(copy.strokeColor, source.strokeColor));
    EXPECT_EQ(copy.layout, 1);
    EXPECT_EQ(copy.fontName, "DejaVu Sans");
    EXPECT_EQ(copy.strokeWidth, 1.75f);
    EXPECT_EQ(copy.speed, 0.25f);
    // Reading sets lastSpeed to the speed it applied.
    EXPECT_EQ(copy.lastSpeed, 0.25f);
    EXPECT_EQ(trackOf(copy, "fontSizeScale").interpType, InterpType::Hold);
    // With Hold, frame 0 still shows 2.0, the value of the keyframe at -5, until frame 5 is
    // reached.
    EXPECT_EQ(trackOf(copy, "fontSizeScale").getValue(0), 2.0);
    // The source's sine had advanced five steps; the copy's starts again from its beginning.
    EXPECT_EQ(trackOf(copy, "rotation").getValue(0), 0.0);
}

// The reader replaces the position track's motion speed with the document's top-level speed. The
// 0.5 given to setAnimatedValue becomes {"speed": 0.25} in the copy.
TEST(StateJsonRoundTrip, ReaderRebuildsPositionMotionsWithTheDocumentSpeed) {
    LibQorvilineWatermark source;
    source.setAnimatedValue("posY", "linearLoop", 0.5);
    source.speed = 0.25f;  // written, but never applied to the motions of the source

    LibQorvilineWatermark copy;
    LibQorvilineWatermark::fromJsonString(source.toJsonString(), copy);
    EXPECT_EQ(trackOf(copy, "posY").funcName, "linearLoop");
    EXPECT_EQ(trackOf(copy, "posY").funcParams, json({{"speed", 0.25}}));
}

// Each TEST_F gets a fresh engine, and read() applies a document to it.
class StateJsonReader : public ::testing::Test {
protected:
    LibQorvilineWatermark engine;
    void read(const std::string& text) { LibQorvilineWatermark::fromJsonString(text, engine); }
};

// Reading "{}" sets fontName back to "PingFang SC" and speed to 0.1f, but keeps layout 1 and all
// other members. The expected engine is a new engine with those same three members set, and its
// text must match exactly.
TEST_F(StateJsonReader, EmptyObjectResetsOnlyFontAndSpeed) {
    engine.fontName = "DejaVu Serif";
    engine.layout = 1;
    const std::string before = engine.toJsonString();
    read("{}");

    LibQorvilineWatermark expected;
    expected.fontName = "PingFang SC";
    expected.layout = 1;
    expected.speed = 0.1f;
    EXPECT_EQ(engine.toJsonString(), expected.toJsonString());
    EXPECT_EQ(engine.fontName, "PingFang SC");
    EXPECT_EQ(engine.speed, 0.1f);
    EXPECT_EQ(engine.lastSpeed, 0.1f);
    // The text differs from the one before reading only because the font name changed.
    EXPECT_NE(engine.toJsonString(), before);
}

// An unknown preset name gives the same text and the same lastSpeed as reading "{}".
TEST_F(StateJsonReader, UnknownPresetNameReadsLikeEmptyObject) {
    LibQorvilineWatermark viaEmpty;
    LibQorvilineWatermark::fromJsonString("{}", viaEmpty);
    LibQorvilineWatermark::fromJsonString_Presets_name("no such preset", engine);
    EXPECT_EQ(engine.toJsonString(), viaEmpty.toJsonString());
    EXPECT_EQ(engine.lastSpeed, viaEmpty.lastSpeed);
}

// strokeColor {"r": 1} gives {1, 0, 255, 255}: a missing g defaults to 0, and missing b and a
// default to 255. The integer 3 is read into the float strokeWidth as 3.0f.
TEST_F(StateJsonReader, AppliesEveryMember) {
    read(R"({"text": "T", "color": {"r": 9, "g": 8, "b": 7, "a": 6}, "layout": 7, "strokeWidth": 3,
             "strokeColor": {"r": 1}, "fontName": "DejaVu Sans", "speed": 0.3})");
    EXPECT_EQ(engine.text, "T");
    EXPECT_TRUE(sameColor(engine.color, {9, 8, 7, 6}));
    EXPECT_EQ(engine.layout, 7);  // not clamped, and written back unchanged
    EXPECT_NE(engine.toJsonString().find("\"layout\": 7,"), std::string::npos);
    EXPECT_EQ(engine.strokeWidth, 3.0f);
    EXPECT_TRUE(sameColor(engine.strokeColor, {1, 0, 255, 255}));
    EXPECT_EQ(engine.fontName, "DejaVu Sans");
    EXPECT_EQ(engine.speed, 0.3f);
    EXPECT_EQ(engine.lastSpeed, 0.3f);
}

// Each value is put into both an 8-bit channel and a 32-bit layout. Integers keep their low bits:
// 300 gives channel 44 (300 - 256), and 4294967298 (2^32 + 2) gives 2 in both. Fractions truncate
// toward zero, so 12.7 gives 12 and -0.5 gives 0.
TEST_F(StateJsonReader, IntegersAreReadWithTheLibrarysConversions) {
    struct Case {
        std::string value;
        uint8_t channel;
        int32_t layout;
    };
    const std::vector<Case> cases = {
        {"300", 44, 300},
        {"-1", 255, -1},
        {"true", 1, 1},
        {"false", 0, 0},
        {"12.7", 12, 12},
        {"-0.5", 0, 0},
        {"4294967298", 2, 2},
        {"18446744073709551615", 255, -1},
        {"-9223372036854775808", 0, 0},
        // Fractional numbers out of range are truncated and keep their low bits like integers.
        {"300.5", 44, 300},
        {"-1.5", 255, -1},
        {"1e20", 0, 1661992960},
        {"-1e300", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Builds, for example, {"color": {"r": 300}, "layout": 300}; the same text goes into both
        // places.
        read(R"({"color": {"r": )" + c.value + R"(}, "layout": )" + c.value + "}");
        EXPECT_EQ(engine.color.r, c.channel);
        EXPECT_EQ(engine.layout, c.layout);
    }
}

// Missing channels take fixed defaults (r 0, g 0, b 255, a 255). They do not take the engine's
// previous colour.
TEST_F(StateJsonReader, ColourChannelsDefaultWhenMissing) {
    read(R"({"color": {}, "strokeColor": {"g": 5, "a": 6}})");
    EXPECT_TRUE(sameColor(engine.color, {0, 0, 255, 255}));
    EXPECT_TRUE(sameColor(engine.strokeColor, {0, 5, 255, 6}));
}

// true is read as 1 for strokeWidth, interpType (1 is Hold) and frame; the frame gets a default
// value of 0.0. The failure table shows speed and a keyframe value rejecting booleans instead.
TEST_F(StateJsonReader, BooleanCountsAsNumberExceptForDoubles) {
    read(R"({"strokeWidth": true, "animSet": {"t": {"interpType": true, "keyframes": [{"frame": true}]}}})");
    EXPECT_EQ(engine.strokeWidth, 1.0f);
    EXPECT_EQ(trackOf(engine, "t").interpType, InterpType::Hold);
    EXPECT_EQ(trackOf(engine, "t").keyframes, (std::map<int32_t, double>{{1, 0.0}}));
}

// In "dup", frame 10 is read as 1 and then replaced by 2. {"value": 3} takes the default frame 0,
// and {} then replaces it with value 0. The result is {0: 0.0, 10: 2.0}, so later entries win. A
// track with no members gets Linear, no motion and funcParams {}.
TEST_F(StateJsonReader, TrackReaderDefaultsAndDuplicateFrames) {
    read(R"({"animSet": {
        "dup": {"keyframes": [{"frame": 10, "value": 1}, {"value": 3}, {"frame": 10, "value": 2}, {}]},
        "nameless": {"isfunction": true, "funcName": ""},
        "nullParams": {"funcParams": null},
        "odd": {"interpType": 7, "funcName": "randX", "isfunction": false}
    }})");
    const AnimationTrack& dup = trackOf(engine, "dup");
    EXPECT_EQ(dup.keyframes, (std::map<int32_t, double>{{0, 0.0}, {10, 2.0}}));
    EXPECT_EQ(dup.interpType, InterpType::Linear);
    EXPECT_FALSE(dup.func);
    EXPECT_EQ(dup.funcParams, json::object());

    // With isfunction true but an empty name, no motion starts. An explicit null funcParams is
    // kept as null, not replaced by {}.
    EXPECT_FALSE(trackOf(engine, "nameless").func);
    EXPECT_TRUE(trackOf(engine, "nullParams").funcParams.is_null());
    // Without "isfunction" the name is kept but no motion runs.
    EXPECT_FALSE(trackOf(engine, "odd").func);
    EXPECT_EQ(trackOf(engine, "odd").funcName, "randX");
    // interpType 7 is stored as read, with no range check.
    EXPECT_EQ(static_cast<int32_t>(trackOf(engine, "odd").interpType), 7);

    const json written = json::parse(engine.toJsonString())["animSet"];
    EXPECT_EQ(written["dup"]["keyframes"], json::parse(R"([{"frame": 0, "value": 0.0}, {"frame": 10, "value": 2.0}])"));
    // The document said isfunction true for "nameless", but no motion was started and it is
    // written back as false. Its missing params come back as {}.
    EXPECT_EQ(written["nameless"]["isfunction"], false);
    EXPECT_EQ(written["nameless"]["funcParams"], json::object());
    EXPECT_EQ(written["odd"]["interpType"], 7);
}

// Reading a function track starts its motion. Each getValue call advances it whatever the frame
// argument: linearLoop at speed 0.5 gives 1.0 and then 59/60 on two calls at frame 0. An unknown
// motion name still yields 0.5.
TEST_F(StateJsonReader, FunctionTrackStartsItsMotion) {
    read(R"({"animSet": {"rotation": {"isfunction": true, "funcName": "linearLoop", "funcParams": {"speed": 0.5}},
                         "fontSizeScaleSwings": {"isfunction": true, "funcName": "noSuchMotion"}}})");
    AnimationTrack& rotation = trackOf(engine, "rotation");
    ASSERT_TRUE(rotation.func);
    EXPECT_EQ(rotation.getValue(0), 1.0);
    EXPECT_EQ(rotation.getValue(0), 59.0 / 60.0);
    EXPECT_EQ(trackOf(engine, "fontSizeScaleSwings").getValue(0), 0.5);
}

// The rotation motion is read once before the document and once after. The second value, 59/60,
// shows that reading other tracks did not reset it. "posX" is replaced by a static 0.75 shown at
// any frame, and "extra" is added: eleven constructor tracks plus one gives 12.
TEST_F(StateJsonReader, TracksMergeByNameAndOthersKeepTheirProgress) {
    engine.setAnimatedValue("rotation", "linearLoop", 0.5);
    EXPECT_EQ(trackOf(engine, "rotation").getValue(0), 1.0);
    read(R"({"animSet": {"posX": {"keyframes": [{"frame": -1, "value": 0.75}]}, "extra": {}}})");
    EXPECT_EQ(trackOf(engine, "rotation").getValue(0), 59.0 / 60.0);
    EXPECT_EQ(trackOf(engine, "posX").getValue(3), 0.75);
    EXPECT_EQ(engine.impl->animSet.tracks.size(), 12u);
    EXPECT_TRUE(json::parse(engine.toJsonString())["animSet"].contains("extra"));
}

// A null animSet, an empty array and an empty object all leave every track as it was. An array
// with elements fails instead, as the failure table shows.
TEST_F(StateJsonReader, NullOrEmptyArrayAnimSetChangesNothing) {
    const std::string before = json::parse(engine.toJsonString())["animSet"].dump();
    for (const char* doc : {R"({"animSet": null})", R"({"animSet": []})", R"({"animSet": {}})"}) {
        read(doc);
        EXPECT_EQ(json::parse(engine.toJsonString())["animSet"].dump(), before) << doc;
    }
}

// Out-of-range numbers do not throw. speed 1e-300 becomes 0.0f, and a keyframe at frame 1e300 is
// still stored as one entry.
TEST_F(StateJsonReader, NumbersBeyondSinglePrecisionDoNotFail) {
    read(R"({"strokeWidth": 1e300, "speed": 1e-300, "animSet": {"t": {"keyframes": [{"frame": 1e300, "value": -1e308}]}}})");
    EXPECT_EQ(engine.speed, 0.0f);
    EXPECT_EQ(trackOf(engine, "t").keyframes.size(), 1u);
}

// Which of the library's exceptions a failure is.
enum class Kind { Parse, Type, Iterator, Range };

// One expected failure: a label for the trace, the document text, the exception class, and the
// library's id.
struct Failure {
    const char* what;
    std::string doc;
    Kind kind;
    int id;
    std::string message;  // the exception's text without its "[json.exception...] " prefix; empty: not checked
};

// The library's ids: 101 is bad syntax, 406 is number overflow, 302 is a wrong type on get, 306 is
// value() on a non-object, and 207 is key() on an array iterator. [5, {}] fails with 306 while
// [{}] fails with 207, so each element is read with value() before key() is asked for.
const std::vector<Failure> kFailures = {
    {"not JSON", "{", Kind::Parse, 101, ""},
    {"trailing text", "{} x", Kind::Parse, 101, ""},
    {"comment", "/* c */ {}", Kind::Parse, 101, ""},
    {"empty text", "", Kind::Parse, 101, ""},
    {"invalid UTF-8", "{\"text\": \"\xff\"}", Kind::Parse, 101, ""},
    {"surrogate in UTF-8", "{\"text\": \"\xed\xa0\x80\"}", Kind::Parse, 101, ""},
    {"too deep", std::string(300, '[') + std::string(300, ']'), Kind::Parse, 101,
     "parse error: nesting deeper than 256 levels"},
    {"number overflow", R"({"speed": 1e400})", Kind::Range, 406, "number overflow parsing '1e400'"},
    {"array document", "[]", Kind::Type, 306, "cannot use value() with array"},
    {"number document", "5", Kind::Type, 306, "cannot use value() with number"},
    {"null document", "null", Kind::Type, 306, "cannot use value() with null"},
    {"string document", "\"{}\"", Kind::Type, 306, "cannot use value() with string"},
    {"text not string", R"({"text": 5})", Kind::Type, 302, "type must be string, but is number"},
    {"color not object", R"({"color": 5})", Kind::Type, 306, "cannot use value() with number"},
    {"color array", R"({"color": [1, 2, 3, 4]})", Kind::Type, 306, "cannot use value() with array"},
    {"channel string", R"({"color": {"g": "1"}})", Kind::Type, 302, "type must be number, but is string"},
    {"channel null", R"({"color": {"a": null}})", Kind::Type, 302, "type must be number, but is null"},
    {"strokeColor not object", R"({"strokeColor": "red"})", Kind::Type, 306, "cannot use value() with string"},
    {"channel object", R"({"strokeColor": {"r": {}}})", Kind::Type, 302, "type must be number, but is object"},
    {"layout string", R"({"layout": "2"})", Kind::Type, 302, "type must be number, but is string"},
    {"layout null", R"({"layout": null})", Kind::Type, 302, "type must be number, but is null"},
    {"strokeWidth array", R"({"strokeWidth": []})", Kind::Type, 302, "type must be number, but is array"},
    {"fontName number", R"({"fontName": 1})", Kind::Type, 302, "type must be string, but is number"},
    {"speed boolean", R"({"speed": true})", Kind::Type, 302, "type must be number, but is boolean"},
    {"speed string", R"({"speed": "0.1"})", Kind::Type, 302, "type must be number, but is string"},
    {"animSet scalar", R"({"animSet": 5})", Kind::Type, 306, "cannot use value() with number"},
    {"animSet string", R"({"animSet": "posX"})", Kind::Type, 306, "cannot use value() with string"},
    {"animSet array of objects", R"({"animSet": [{}]})", Kind::Iterator, 207,
     "cannot use key() for non-object iterators"},
    {"animSet array of scalars", R"({"animSet": [5, {}]})", Kind::Type, 306, "cannot use value() with number"},
    {"track not object", R"({"animSet": {"posX": true}})", Kind::Type, 306, "cannot use value() with boolean"},
    {"interpType string", R"({"animSet": {"t": {"interpType": "x"}}})", Kind::Type, 302,
     "type must be number, but is string"},
    {"keyframe not object", R"({"animSet": {"t": {"keyframes": [5]}}})", Kind::Type, 306,
     "cannot use value() with number"},
    {"keyframes scalar", R"({"animSet": {"t": {"keyframes": "x"}}})", Kind::Type, 306,
     "cannot use value() with string"},
    {"frame string", R"({"animSet": {"t": {"keyframes": [{"frame": "1"}]}}})", Kind::Type, 302,
     "type must be number, but is string"},
    {"value boolean", R"({"animSet": {"t": {"keyframes": [{"value": false}]}}})", Kind::Type, 302,
     "type must be number, but is boolean"},
    {"value null", R"({"animSet": {"t": {"keyframes": [{"value": null}]}}})", Kind::Type, 302,
     "type must be number, but is null"},
    {"funcName number", R"({"animSet": {"t": {"funcName": 3}}})", Kind::Type, 302,
     "type must be string, but is number"},
    {"isfunction number", R"({"animSet": {"t": {"isfunction": 1}}})", Kind::Type, 302,
     "type must be boolean, but is number"},
    {"motion speed not number", R"({"animSet": {"t": {"isfunction": true, "funcName": "sinLoop",
                                     "funcParams": {"speed": "fast"}}}})",
     Kind::Type, 302, "type must be number, but is string"},
};

// Catches the common base class, then names the subclass with dynamic_cast. Any other subclass
// maps to Kind(-1) and fails the kind check.
TEST(StateJsonFailures, EachRaisesTheLibrarysException) {
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(f.what);
        LibQorvilineWatermark engine;
        try {
            LibQorvilineWatermark::fromJsonString(f.doc, engine);
            ADD_FAILURE() << "no exception";
        } catch (const json::exception& e) {
            const Kind kind = dynamic_cast<const json::parse_error*>(&e)        ? Kind::Parse
                              : dynamic_cast<const json::type_error*>(&e)       ? Kind::Type
                              : dynamic_cast<const json::invalid_iterator*>(&e) ? Kind::Iterator
                              : dynamic_cast<const json::out_of_range*>(&e)     ? Kind::Range
                                                                                : Kind(-1);
            EXPECT_EQ(kind, f.kind) << e.what();
            EXPECT_EQ(e.id, f.id) << e.what();
            if (!f.message.empty()) {
                const std::string what = e.what();
                // The message is compared from just after the first "] ", which drops the
                // library's "[json.exception...]" prefix.
                EXPECT_EQ(what.substr(what.find("] ") + 2), f.message);
            }
        }
    }
}

// A truncated object, an array and a number all fail before any member is applied. The text is
// unchanged and lastSpeed keeps -1.0f, the value a new engine holds.
TEST(StateJsonFailures, FailureBeforeTheTextStepChangesNothing) {
    for (const char* doc : {"{\"text\": \"T\"", "[]", "5"}) {
        LibQorvilineWatermark engine;
        engine.fontName = "DejaVu Sans";
        const std::string before = engine.toJsonString();
        EXPECT_THROW(LibQorvilineWatermark::fromJsonString(doc, engine), json::exception) << doc;
        EXPECT_EQ(engine.toJsonString(), before) << doc;
        EXPECT_EQ(engine.lastSpeed, -1.0f) << doc;
    }
}

// Members are applied one at a time in a fixed order. text and color are set before layout fails.
// layout keeps its 2, and strokeWidth, fontName and speed are never reached: fontName is not reset
// to the default and lastSpeed stays -1.0f.
TEST(StateJsonFailures, StepsBeforeTheFailureStayApplied) {
    LibQorvilineWatermark engine;
    engine.fontName = "DejaVu Sans";
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(
                     R"({"text": "T", "color": {"r": 1}, "layout": "x", "strokeWidth": 4})", engine),
                 json::type_error);
    EXPECT_EQ(engine.text, "T");
    EXPECT_TRUE(sameColor(engine.color, {1, 0, 255, 255}));
    EXPECT_EQ(engine.layout, 2);
    EXPECT_EQ(engine.strokeWidth, 0.0f);
    EXPECT_EQ(engine.fontName, "DejaVu Sans");
    EXPECT_EQ(engine.lastSpeed, -1.0f);
}

// Tracks already read are dropped when a later one fails, so the set changes only after every
// track has been read. The text step, which ran earlier, stays applied.
TEST(StateJsonFailures, BadTrackLeavesTheWholeSetUnchanged) {
    LibQorvilineWatermark engine;
    const std::string before = json::parse(engine.toJsonString())["animSet"].dump();
    // "posX" sorts before "zzz", so it is read (fine) before the bad track fails.
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(
                     R"({"text": "T", "animSet": {"posX": {"keyframes": [{"frame": -1, "value": 0.9}]}, "zzz": 1}})",
                     engine),
                 json::type_error);
    EXPECT_EQ(engine.text, "T");
    EXPECT_EQ(json::parse(engine.toJsonString())["animSet"].dump(), before);
}

}  // namespace
