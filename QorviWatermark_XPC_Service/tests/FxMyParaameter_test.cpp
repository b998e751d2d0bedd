/*
 * Tests the plug-in state record: the field table of its 68 members, encodeState writing present
 * members as compact UTF-8 JSON, and decodeState reading JSON back. Decoding takes constant
 * members from the defaults and only variable members from the input. It fails with
 * ParameterStateError naming the member whose entry does not fit, or naming none when the bytes
 * are not one JSON object. Encoding fails naming the member whose value JSON cannot hold. Cases
 * are tables run under SCOPED_TRACE, so a failure shows its input.
 */
#include "FxMyParaameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FxMyParaameterFields.h"

using Json = nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Copies the text byte for byte, so the invalid UTF-8 and NUL cases reach the decoder unchanged.
std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

FxMyParaameter decode(std::string_view text) { return FxMyParaameter::decodeState(bytes(text)); }

// Parses the encoder's bytes so that tests compare JSON values rather than exact text.
Json encodeToJson(const FxMyParaameter& record) {
    const std::vector<uint8_t> state = FxMyParaameter::encodeState(record);
    return Json::parse(state.begin(), state.end());
}

// A record with every member absent.
FxMyParaameter emptyRecord() { return FxMyParaameter{}; }

// The plug-in state of a default record, written out independently of the field table.
constexpr std::string_view kDefaultState = R"({
  "text": "我的水印", "text_ID": 900, "text_name": "内容",
  "fonttype": "Helvetica", "fonttype_int": 0, "fonttype_ID": 901, "fonttype_name": "字体",
  "fontSize": 40, "fontSize_ID": 1001, "fontSize_name": "字体大小",
  "opacity": 0.25, "opacity_ID": 1002, "opacity_name": "透明度",
  "letterSpacing": 0.0, "letterSpacing_ID": 1003, "letterSpacing_name": "字间距",
  "layout": 0, "layout_ID": 1004, "layout_name": "布局类型",
  "layout_list_name": ["单个", "单行", "动态全屏"],
  "blobSpacing": 0.0, "blobSpacing_ID": 1005, "blobSpacing_name": "布局间距",
  "fontSizeScale": 1.0, "fontSizeScale_ID": 1006, "fontSizeScale_name": "缩放",
  "blobOffsetFactor": 1.0, "blobOffsetFactor_ID": 1007, "blobOffsetFactor_name": "偏移",
  "posX": 0.5, "posX_ID": 1008, "posX_name": "x坐标",
  "posY": 0.5, "posY_ID": 1009, "posY_name": "y坐标",
  "posXType": 1, "posXType_ID": 1012, "posXType_name": "x坐标动态类型", "posXType_list_name": ["静态"],
  "posYType": 2, "posYType_ID": 1013, "posYType_name": "y坐标动态类型", "posYType_list_name": ["静态"],
  "rotation": 0.0, "rotation_ID": 1016, "rotation_name": "旋转",
  "rotationType": 0, "rotationType_ID": 1019, "rotationType_name": "旋转动态类型",
  "rotationType_list_name": ["静态"],
  "skinColor": {"redComponent": 0.7, "greenComponent": 0.0, "blueComponent": 0.0, "alphaComponent": 1.0},
  "skinColor_ID": 1010, "skinColor_name": "颜色",
  "speed": 0.1, "speed_ID": 1011, "speed_name": "速度",
  "strokeColor": {"redComponent": 0.7, "greenComponent": 0.0, "blueComponent": 0.0, "alphaComponent": 1.0},
  "strokeColor_ID": 1015, "strokeColor_name": "描边颜色",
  "strokeWidth": 0.0, "strokeWidth_ID": 1017, "strokeWidth_name": "描边宽度",
  "savePresets_ID": 1018, "savePresets_name": "保存预设",
  "fontSizeScaleSwings": 0, "fontSizeScaleSwings_ID": 1020, "fontSizeScaleSwings_name": "缩放动态类型",
  "fontSizeScaleSwings_list_name": ["静态"]
})";

// The 25 members whose Travel is Variable, in declaration order, which the test compares as a
// sequence.
const std::vector<std::string> kVariableMembers = {
    "text", "fonttype", "fonttype_int", "fontSize", "opacity", "letterSpacing", "layout",
    "blobSpacing", "fontSizeScale", "blobOffsetFactor", "posX", "posY", "posXType",
    "posXType_list_name", "posYType", "posYType_list_name", "rotation", "rotationType",
    "rotationType_list_name", "skinColor", "speed", "strokeColor", "strokeWidth",
    "fontSizeScaleSwings", "fontSizeScaleSwings_list_name",
};

}  // namespace

TEST(FxMyParaameterFields, DescribeSixtyEightDistinctMembersOfWhichTwentyFiveTravel) {
    const auto& fields = fxMyParaameterFields();
    ASSERT_EQ(fields.size(), 68u);

    std::set<std::string> names;
    std::vector<std::string> variable;
    for (const FieldSpec& spec : fields) {
        names.insert(fieldName(spec));
        if (fieldTravel(spec) == Travel::Variable) variable.push_back(fieldName(spec));
    }
    // Equal to the table size only when no two fields share a name.
    EXPECT_EQ(names.size(), 68u);
    EXPECT_EQ(variable, kVariableMembers);  // in declaration order

    // Every field writes a member of its own: setting each in turn fills 68 different members.
    FxMyParaameter record;
    // Sets each field's member to its default after checking it is still empty; a second field
    // aiming at the same member finds it already set.
    for (const FieldSpec& spec : fields) {
        std::visit(
            [&](const auto& field) {
                EXPECT_FALSE((record.*field.member).has_value()) << field.name << " shares a member";
                record.*field.member = field.defaultValue;
            },
            spec);
    }
}

TEST(FxMyParaameter, DefaultRecordHasEveryMemberAtItsDefault) {
    // Compared as parsed JSON, so the layout and key order of kDefaultState do not matter, only
    // names and values.
    EXPECT_EQ(encodeToJson(FxMyParaameter::defaultParameters()), Json::parse(kDefaultState));
}

TEST(FxMyParaameter, DefaultStateIsCompactRawUtf8With68Entries) {
    const std::vector<uint8_t> state = FxMyParaameter::encodeState(FxMyParaameter::defaultParameters());
    const std::string text(state.begin(), state.end());
    EXPECT_EQ(Json::parse(text).size(), 68u);
    EXPECT_EQ(text.front(), '{');
    // Holds only while no default string contains a space, line break or tab.
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << "no whitespace in the defaults";
    EXPECT_THAT(text, HasSubstr(R"("text":"我的水印")"));
    EXPECT_THAT(text, HasSubstr(R"("layout_list_name":["单个","单行","动态全屏"])"));
    EXPECT_THAT(text, HasSubstr(
        R"("skinColor":{"redComponent":0.7,"greenComponent":0.0,"blueComponent":0.0,"alphaComponent":1.0})"));
    EXPECT_EQ(text.find("\\u"), std::string::npos) << "non-ASCII text is not escaped";
}

TEST(FxMyParaameter, RecordsSurviveEncodingAndDecoding) {
    FxMyParaameter unusual = FxMyParaameter::defaultParameters();
    // Quotes, backslash, control characters and astral emoji must come back through escaping
    // intact.
    unusual.text = "\"quoted\" \\ back\nslash\t\x01 / 🏓🥰";
    unusual.fonttype = "";
    // Extremes of each numeric type, including the int32 minimum and uint32 maximum, check that no
    // range is lost.
    unusual.fonttype_int = std::numeric_limits<int32_t>::min();
    unusual.fontSize = std::numeric_limits<uint32_t>::max();
    unusual.opacity = 0.1;
    // -0.0 equals 0.0 under ==, so the signbit check in the loop is what proves its sign survives.
    unusual.letterSpacing = -0.0;
    // Tiny, subnormal and largest doubles, and 1/3 below, need every digit written to read back
    // equal.
    unusual.blobSpacing = 1e-300;
    unusual.fontSizeScale = std::numeric_limits<double>::max();
    unusual.posX = std::numeric_limits<double>::denorm_min();
    // An empty list must stay an empty list rather than become absent.
    unusual.posXType_list_name = std::vector<std::string>{};
    unusual.posYType_list_name = std::vector<std::string>{"静态", "randX", ""};
    unusual.skinColor = FxMyColor{-1.5, 2.25, 1.0 / 3.0, 0.0};

    // Variable members reset to nullopt must stay absent after the round trip.
    FxMyParaameter sparse = FxMyParaameter::defaultParameters();
    sparse.text.reset();
    sparse.skinColor.reset();
    sparse.fontSizeScaleSwings_list_name.reset();

    const struct {
        const char* what;
        FxMyParaameter record;
    } cases[] = {
        {"defaults", FxMyParaameter::defaultParameters()},
        {"unusual values", unusual},
        {"absent variable members", sparse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FxMyParaameter back = FxMyParaameter::decodeState(FxMyParaameter::encodeState(c.record));
        EXPECT_EQ(back, c.record);
        EXPECT_EQ(std::signbit(*back.letterSpacing), std::signbit(*c.record.letterSpacing));
    }
}

// An absent member writes no entry at all: removing two from the default 68 leaves 66, and an
// all-absent record writes an empty object.
TEST(FxMyParaameter, AbsentMembersHaveNoEntry) {
    FxMyParaameter record = FxMyParaameter::defaultParameters();
    record.text.reset();
    record.skinColor.reset();
    const Json state = encodeToJson(record);
    EXPECT_FALSE(state.contains("text"));
    EXPECT_FALSE(state.contains("skinColor"));
    EXPECT_EQ(state.size(), 66u);

    EXPECT_EQ(encodeToJson(emptyRecord()), Json::object());
}

// Constant entries in the input are ignored: "text_ID":5 or a different "fontSize_name" still
// decode to the default values. Variable members not in the input stay absent.
TEST(FxMyParaameter, ConstantMembersAlwaysComeFromTheDefaults) {
    const FxMyParaameter defaults = FxMyParaameter::defaultParameters();
    const FxMyParaameter fromEmpty = decode("{}");
    const FxMyParaameter fromOverrides = decode(
        R"({"text_ID":5,"fontSize_name":"another","layout_list_name":["x"],"savePresets_ID":7})");

    for (const FieldSpec& spec : fxMyParaameterFields()) {
        std::visit(
            [&](const auto& field) {
                SCOPED_TRACE(field.name);
                if (field.travel == Travel::Constant) {
                    EXPECT_EQ(fromEmpty.*field.member, defaults.*field.member);
                    EXPECT_EQ(fromOverrides.*field.member, defaults.*field.member);
                } else {
                    EXPECT_FALSE((fromEmpty.*field.member).has_value());
                }
            },
            spec);
    }
}

// Integer members take any number with an integral value in range, so 40.0, 4e1 and -0.0 read as
// 40, 40 and 0. Doubles take integers, null leaves a member absent, an empty list stays empty, and
// extra keys inside a colour are ignored.
TEST(FxMyParaameter, DecodesEntriesThatFitTheirMembers) {
    const struct {
        const char* state;
        std::function<void(const FxMyParaameter&)> check;
    } cases[] = {
        {R"({"fontSize":40})", [](auto& r) { EXPECT_EQ(r.fontSize, 40u); }},
        {R"({"fontSize":40.0})", [](auto& r) { EXPECT_EQ(r.fontSize, 40u); }},
        {R"({"fontSize":4e1})", [](auto& r) { EXPECT_EQ(r.fontSize, 40u); }},
        {R"({"fontSize":-0.0})", [](auto& r) { EXPECT_EQ(r.fontSize, 0u); }},
        {R"({"fontSize":4294967295})", [](auto& r) { EXPECT_EQ(r.fontSize, 4294967295u); }},
        {R"({"fontSize":4294967295.0})", [](auto& r) { EXPECT_EQ(r.fontSize, 4294967295u); }},
        {R"({"fonttype_int":-1})", [](auto& r) { EXPECT_EQ(r.fonttype_int, -1); }},
        {R"({"fonttype_int":-2147483648})", [](auto& r) { EXPECT_EQ(r.fonttype_int, INT32_MIN); }},
        {R"({"fonttype_int":2147483647})", [](auto& r) { EXPECT_EQ(r.fonttype_int, INT32_MAX); }},
        {R"({"fonttype_int":-2147483648.0})", [](auto& r) { EXPECT_EQ(r.fonttype_int, INT32_MIN); }},
        {R"({"opacity":1})", [](auto& r) { EXPECT_EQ(r.opacity, 1.0); }},
        {R"({"opacity":-3})", [](auto& r) { EXPECT_EQ(r.opacity, -3.0); }},
        {R"({"opacity":1e308})", [](auto& r) { EXPECT_EQ(r.opacity, 1e308); }},
        {R"({"text":""})", [](auto& r) { EXPECT_EQ(r.text, ""); }},
        {R"({"text":"\u6c34\ud83c\udfd3"})", [](auto& r) { EXPECT_EQ(r.text, "水🏓"); }},
        {R"({"text":null})", [](auto& r) { EXPECT_FALSE(r.text.has_value()); }},
        {R"({"posXType_list_name":[]})",
         [](auto& r) { EXPECT_EQ(r.posXType_list_name, std::vector<std::string>{}); }},
        {R"({"posXType_list_name":null})", [](auto& r) { EXPECT_FALSE(r.posXType_list_name); }},
        {R"({"posXType_list_name":["静态","a"]})",
         [](auto& r) { EXPECT_EQ(r.posXType_list_name, (std::vector<std::string>{"静态", "a"})); }},
        {R"({"skinColor":{"redComponent":1,"greenComponent":0.5,"blueComponent":0,"alphaComponent":0.25,"hue":"x"}})",
         [](auto& r) { EXPECT_EQ(r.skinColor, (FxMyColor{1, 0.5, 0, 0.25})); }},
        {R"({"skinColor":null})", [](auto& r) { EXPECT_FALSE(r.skinColor.has_value()); }},
        {R"({"fontSize":1,"fontSize":2})", [](auto& r) { EXPECT_EQ(r.fontSize, 2u); }},
        {R"({"fontSize":"x","fontSize":3})", [](auto& r) { EXPECT_EQ(r.fontSize, 3u); }},
        {R"({"noSuchMember":[1,{"a":true}],"TEXT":"case matters"})",
         [](auto& r) { EXPECT_FALSE(r.text.has_value()); }},
        {" \n{\"layout\" : 2}\r\n\t", [](auto& r) { EXPECT_EQ(r.layout, 2u); }},
    };
    // A ParameterStateError thrown here fails the test through gtest's handling of uncaught
    // exceptions.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        c.check(decode(c.state));
    }
}

// Each state has one misfit: a fraction, a negative or too large value for an unsigned member, or
// a value outside int32. Others give a wrong JSON type, a list with a non-string or null item, or
// a colour missing or nulling a component or given as an array.
TEST(FxMyParaameter, RejectsAnEntryThatDoesNotFitAndNamesTheMember) {
    // The last case shows the order: text is checked before strokeWidth though it comes later in
    // the state, because members are read in declaration order.
    const struct {
        const char* state;
        const char* member;
    } cases[] = {
        {R"({"fontSize":40.5})", "fontSize"},
        {R"({"fontSize":-1})", "fontSize"},
        {R"({"fontSize":4294967296})", "fontSize"},
        {R"({"fontSize":4294967296.0})", "fontSize"},
        {R"({"fontSize":1e300})", "fontSize"},
        {R"({"fontSize":18446744073709551615})", "fontSize"},
        {R"({"fontSize":"40"})", "fontSize"},
        {R"({"fontSize":true})", "fontSize"},
        {R"({"layout":false})", "layout"},
        {R"({"fonttype_int":2147483648})", "fonttype_int"},
        {R"({"fonttype_int":-2147483649})", "fonttype_int"},
        {R"({"fonttype_int":0.5})", "fonttype_int"},
        {R"({"opacity":true})", "opacity"},
        {R"({"opacity":"0.5"})", "opacity"},
        {R"({"opacity":[0.5]})", "opacity"},
        {R"({"text":5})", "text"},
        {R"({"text":["a"]})", "text"},
        {R"({"fonttype":{}})", "fonttype"},
        {R"({"posXType_list_name":"静态"})", "posXType_list_name"},
        {R"({"posXType_list_name":["静态",1]})", "posXType_list_name"},
        {R"({"posXType_list_name":[null]})", "posXType_list_name"},
        {R"({"skinColor":{"redComponent":1,"greenComponent":0,"blueComponent":0}})", "skinColor"},
        {R"({"skinColor":{"redComponent":1,"greenComponent":0,"blueComponent":0,"alphaComponent":null}})",
         "skinColor"},
        {R"({"strokeColor":{"redComponent":"1","greenComponent":0,"blueComponent":0,"alphaComponent":1}})",
         "strokeColor"},
        {R"({"strokeColor":[0.7,0,0,1]})", "strokeColor"},
        // Reading stops at the first misfit in declaration order.
        {R"({"strokeWidth":"x","text":1})", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // ADD_FAILURE records a failure without ending the loop, so every case is tried even after
        // one decodes.
        try {
            decode(c.state);
            ADD_FAILURE() << "decoded";
        } catch (const ParameterStateError& error) {
            // Both the member() accessor and the message must carry the member name.
            EXPECT_EQ(error.member(), c.member);
            EXPECT_THAT(error.what(), HasSubstr(c.member));
        }
    }
}

// Every case fails before any member is read, so member() is empty. The cases are not an object,
// cut short, trailing text or a comment, bytes that are not UTF-8, an overlong encoding, a raw NUL
// inside a string, and a number beyond the double range.
TEST(FxMyParaameter, RejectsBytesThatAreNotAJsonObject) {
    // The NUL case gives its length, 14, since a C string would end at the NUL.
    const std::string cases[] = {
        "",
        "[]",
        "5",
        "null",
        "\"text\"",
        "{",
        "not json",
        R"({"text":"a"} trailing)",
        R"({"text":"a"} // comment)",
        "{\"text\":\"\xff\xfe\"}",  // not UTF-8
        "{\"text\":\"\xc0\xaf\"}",  // overlong encoding
        std::string("{\"text\":\"a\0b\"}", 14),
        R"({"opacity":1e400})",
    };
    for (const auto& state : cases) {
        SCOPED_TRACE(state);
        try {
            FxMyParaameter::decodeState(bytes(state));
            ADD_FAILURE() << "decoded";
        } catch (const ParameterStateError& error) {
            EXPECT_EQ(error.member(), "");
            EXPECT_STRNE(error.what(), "");
        }
    }
}

// JSON has no NaN or infinity and carries only valid UTF-8, so a record holding either fails to
// encode, naming the member. A colour names the whole colour member, not its component.
TEST(FxMyParaameter, RefusesToEncodeWhatJsonCannotHoldAndNamesTheMember) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* member;
        std::function<void(FxMyParaameter&)> spoil;
    } cases[] = {
        {"opacity", [&](auto& r) { r.opacity = nan; }},
        {"speed", [&](auto& r) { r.speed = -inf; }},
        {"strokeWidth", [&](auto& r) { r.strokeWidth = inf; }},
        {"skinColor", [&](auto& r) { r.skinColor->alphaComponent = nan; }},
        {"strokeColor", [&](auto& r) { r.strokeColor->redComponent = inf; }},
        {"text", [](auto& r) { r.text = "bad \xff byte"; }},
        {"fonttype", [](auto& r) { r.fonttype = "\xed\xa0\x80"; }},  // a lone surrogate
        {"rotationType_list_name", [](auto& r) { r.rotationType_list_name->push_back("\xc3"); }},
        {"text_name", [](auto& r) { r.text_name = "\x80"; }},  // constants are written too
    };
    // Each case spoils one member of a fresh default record, so no other member can be the one
    // that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        FxMyParaameter record = FxMyParaameter::defaultParameters();
        c.spoil(record);
        try {
            FxMyParaameter::encodeState(record);
            ADD_FAILURE() << "encoded";
        } catch (const ParameterStateError& error) {
            EXPECT_EQ(error.member(), c.member);
            EXPECT_THAT(error.what(), HasSubstr(c.member));
        }
    }
}

// ParameterStateError can be caught as std::runtime_error.
TEST(FxMyParaameter, ErrorsAreRuntimeErrors) {
    EXPECT_THROW(decode("[]"), std::runtime_error);
}

// The pair is plain data: an empty name and the record are kept as given.
TEST(Ys_FxMyParaameter, HoldsANameAndARecord) {
    const Ys_FxMyParaameter set{"", FxMyParaameter::defaultParameters()};
    EXPECT_EQ(set.name, "");
    EXPECT_EQ(set.fx_P, FxMyParaameter::defaultParameters());
}

// Nesting is limited as in the engine's state documents: 256 containers deep at most, the top
// level included. A deeper state fails at once, in memory proportional to its bytes.
TEST(FxMyParaameter, StatesNestedTooDeeplyFailAtTheLimit) {
    // Builds a state whose unknown entry holds the given number of nested arrays. With the top
    // object, 255 arrays make 256 containers, the most allowed, and text after them must still be
    // read.
    const auto nested = [](size_t arrays) {
        return R"({"unknown":)" + std::string(arrays, '[') + std::string(arrays, ']') + R"(,"text":"a"})";
    };
    EXPECT_EQ(FxMyParaameter::decodeState(bytes(nested(255))).text, std::optional<std::string>("a"));
    // 256 arrays are one level too many; ten million, 20 MB of brackets, must fail the same way
    // with the same message.
    for (const size_t arrays : {size_t{256}, size_t{10'000'000}}) {  // the latter 20 MB
        SCOPED_TRACE(arrays);
        try {
            FxMyParaameter::decodeState(bytes(nested(arrays)));
            ADD_FAILURE() << "decoded";
        } catch (const ParameterStateError& error) {
            EXPECT_EQ(error.member(), "");
            EXPECT_NE(std::string(error.what()).find("nesting deeper than 256 levels"), std::string::npos)
                << error.what();
        }
    }
}
