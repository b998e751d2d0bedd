// Malformed state documents: whatever the text, the reader either applies it or raises one of
// the JSON library's exceptions, and the writer can always write the result back.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LibQorvilineWatermark.h"

using nlohmann::json;


namespace {

// True when the reader accepted the text; false when it raised a JSON library exception.
// Any other exception escapes and fails the test; a crash ends it.
bool readsOrRaisesJsonError(const std::string& text, LibQorvilineWatermark& engine) {
    try {
        LibQorvilineWatermark::fromJsonString(text, engine);
    } catch (const json::exception&) {
        return false;
    }
    // Whatever was read can be written again (every string came through the parser, so valid UTF-8).
    EXPECT_NO_THROW((void)engine.toJsonString());
    return true;
}

std::string nested(int levels, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// A document that sets every member, with static, keyframed and function tracks.
const json kCompleteDocument = json::parse(R"({
    "text": "完整", "color": {"r": 1, "g": 2, "b": 3, "a": 4}, "layout": 1, "fontName": "DejaVu Sans",
    "strokeWidth": 2.5, "strokeColor": {"r": 5, "g": 6, "b": 7, "a": 8}, "speed": 0.3,
    "animSet": {
        "opacity": {"funcName": "", "funcParams": null, "interpType": 0, "isfunction": false,
                    "keyframes": [{"frame": -1, "value": 0.5}]},
        "posX": {"isfunction": true, "funcName": "randX", "funcParams": {"speed": 0.05}},
        "posY": {"isfunction": true, "funcName": "blinkAndDrift", "funcParams": {"speed": 0.5}},
        "rotation": {"interpType": 2, "keyframes": [{"frame": 0, "value": 0}, {"frame": 30, "value": 1}]},
        "fontSizeScaleSwings": {"isfunction": true, "funcName": "sinLoop", "funcParams": {"speed": 0.2}}
    }
})");

// Values of every JSON type and of awkward sizes, put in place of each value of the document.
std::vector<json> replacementValues() {
    return {
        nullptr, true, false, 0, -1, 1.5, -1e308, 1e308, 1e-320,
        std::numeric_limits<uint64_t>::max(), std::numeric_limits<int64_t>::min(),
        "", "x", "é🏓", json::array(), json::array({json::object()}), json::array({1, "a"}),
        json::object(), json::object({{"speed", "x"}}), json::object({{"speed", nullptr}}),
        json::object({{"speed", -1}}), json::object({{"speed", 1e-300}}), json::object({{"speed", 1e300}}),
        json::object({{"frame", 1}, {"value", 2}}), json::parse(nested(40, "[", "{}", "]")),
    };
}

// A pointer to every value of `value`, containers included.
void collectPointers(const json& value, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    out.push_back(at);
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) collectPointers(member, at / key, out);
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) collectPointers(value[i], at / i, out);
    }
}

TEST(StateJsonCorpus, WrongValueAtEveryPlace) {
    std::vector<json::json_pointer> pointers;
    collectPointers(kCompleteDocument, json::json_pointer(), pointers);
    LibQorvilineWatermark engine;
    ASSERT_TRUE(readsOrRaisesJsonError(kCompleteDocument.dump(), engine));
    for (const json::json_pointer& pointer : pointers) {
        for (const json& replacement : replacementValues()) {
            json doc = kCompleteDocument;
            doc[pointer] = replacement;
            SCOPED_TRACE(pointer.to_string() + " = " + replacement.dump());
            readsOrRaisesJsonError(doc.dump(), engine);
        }
    }
}

TEST(StateJsonCorpus, EveryPrefixOfADocumentIsAParseError) {
    const std::string text = kCompleteDocument.dump(4);
    LibQorvilineWatermark engine;
    for (size_t length = 0; length < text.size(); ++length) {
        EXPECT_THROW(LibQorvilineWatermark::fromJsonString(text.substr(0, length), engine), json::parse_error)
            << length;
    }
}

TEST(StateJsonCorpus, NestingIsAcceptedUpTo256Levels) {
    LibQorvilineWatermark engine;
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(nested(256, "[", "", "]"), engine), json::type_error);
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(nested(257, "[", "", "]"), engine), json::parse_error);
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(nested(200000, "{\"a\":", "1", "}"), engine),
                 json::parse_error);
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(nested(200000, "[", "", ""), engine), json::parse_error);

    // Document, "animSet" and track are three levels, so "funcParams" may nest 253.
    const std::string deepParams = nested(253, "[", "", "]");
    const std::string doc = R"({"animSet": {"t": {"funcParams": )" + deepParams + "}}}";
    ASSERT_TRUE(readsOrRaisesJsonError(doc, engine));
    LibQorvilineWatermark copy;
    ASSERT_TRUE(readsOrRaisesJsonError(engine.toJsonString(), copy));
    EXPECT_EQ(copy.toJsonString(), engine.toJsonString());
    EXPECT_THROW(LibQorvilineWatermark::fromJsonString(
                     R"({"animSet": {"t": {"funcParams": )" + nested(254, "[", "", "]") + "}}}", engine),
                 json::parse_error);
}

TEST(StateJsonCorpus, MalformedTexts) {
    const std::vector<std::string> texts = {
        "", " ", "{", "}", "{]", "[}", "{\"text\"}", "{\"text\":}", "{,}", "{\"a\":1,}", "[1,]", "nul", "tru",
        "{\"text\": \"\xff\"}", "{\"\xc0\xaf\": 1}", "{\"text\": \"\xed\xa0\x80\"}", "{\"text\": \"\xf4\x90\x80\x80\"}",
        "{\"text\": \"\xe6\x97\"}", "\xff{}", "{\"text\": \"\\ud800\"}", "{\"text\": \"\\udc00x\"}",
        "{\"text\": \"\\u12\"}", "{\"text\": \"\\q\"}", std::string("{\"text\": \"a\0b\"}", 15),
        "{\"text\": \"line\nbreak\"}", "\xef\xbb\xbf{}", "{\"speed\": 1e400}", "{\"speed\": -1e400}",
        "{\"layout\": 123456789012345678901234567890}", "{\"layout\": -123456789012345678901234567890}",
        "{\"speed\": 1e-400}", "{\"speed\": 01}", "{\"speed\": .5}", "{\"speed\": NaN}", "{\"speed\": Infinity}",
        "{\"strokeWidth\": 3.4e39}", "{\"color\": {\"r\": 1e300, \"g\": -1e300, \"b\": 2.5e9, \"a\": -0.0}}",
        "{\"animSet\": {\"t\": {\"keyframes\": [{\"frame\": 9e18, \"value\": 1e308}, {\"frame\": -9e18}]}}}",
        "{} {}", "[] // c", "{\"text\": \"x\"} /* c */",
    };
    LibQorvilineWatermark engine;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        readsOrRaisesJsonError(text, engine);
    }
}

}  // namespace
