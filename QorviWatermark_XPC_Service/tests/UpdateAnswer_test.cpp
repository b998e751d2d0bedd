/*
 * Checks the pure helpers behind the update check: parseSiteAnswer turns a site's JSON page list
 * into a version and content or an AnswerProblem, readVersion reads version text as a float,
 * shortestText prints numbers, and nearestFloat narrows a double to float. The table tests loop
 * over cases and stream the input text into each expectation so a failing row can be told apart.
 */
#include "UpdateAnswer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace update_answer;

// Only the last array element's acf object is read, so in the second case the first page's 9 is
// ignored and 1.10 yields 1.1. A string version, a non-object acf or a last element that is not an
// object gives noVersion, while non-string or null content still counts as an answer, with empty
// content.
TEST(UpdateAnswer, ReadsTheLastPage) {
    struct Case {
        const char* text;
        AnswerProblem problem;
        double version;
        const char* content;
    };
    const Case cases[] = {
        {R"([{"acf": {"mac_version": 1.2, "mac_new_content": "新功能"}}])", AnswerProblem::none, 1.2, "新功能"},
        {R"([{"acf": {"mac_version": 9}}, {"acf": {"mac_version": 1.10}}])", AnswerProblem::none, 1.1, ""},
        {R"([{"acf": {"mac_version": 2, "mac_new_content": 5}}])", AnswerProblem::none, 2.0, ""},
        {R"([{"acf": {"mac_version": -1e5, "mac_new_content": null}}])", AnswerProblem::none, -1e5, ""},
        {R"([])", AnswerProblem::noVersion, 0, ""},
        {R"([{"acf": {"mac_version": "1.2"}}])", AnswerProblem::noVersion, 0, ""},
        {R"([{"acf": {"mac_new_content": "x"}}])", AnswerProblem::noVersion, 0, ""},
        {R"([{"acf": [1.2]}])", AnswerProblem::noVersion, 0, ""},
        {R"([{"acf": {"mac_version": 1.2}}, 3])", AnswerProblem::noVersion, 0, ""},
        {R"([{"mac_version": 1.2}])", AnswerProblem::noVersion, 0, ""},
        {R"({"acf": {"mac_version": 1.2}})", AnswerProblem::notJsonArray, 0, ""},
        {R"(<html>)", AnswerProblem::notJsonArray, 0, ""},
        {R"([{"acf": {"mac_version": 1.2}})", AnswerProblem::notJsonArray, 0, ""},
        {"", AnswerProblem::notJsonArray, 0, ""},
        {"\"1.2\"", AnswerProblem::notJsonArray, 0, ""},
    };
    for (const auto& c : cases) {
        // Starting from none means a case that expects a problem only passes if the parser writes
        // one.
        AnswerProblem problem = AnswerProblem::none;
        const auto answer = parseSiteAnswer(c.text, &problem);
        EXPECT_EQ(problem, c.problem) << c.text;
        // A value comes back exactly when no problem is reported; ASSERT ends the test here so the
        // lines below never dereference an empty optional.
        ASSERT_EQ(answer.has_value(), c.problem == AnswerProblem::none) << c.text;
        if (!answer) continue;
        EXPECT_EQ(answer->version, c.version) << c.text;
        EXPECT_EQ(answer->content, c.content) << c.text;
    }
}

// 100,000 nested brackets must be refused as notJsonArray; the depth limit counts only structural
// brackets, so 1,000 brackets inside a string value still parse, here through the overload without
// a problem pointer.
TEST(UpdateAnswer, DeepNestingIsRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    AnswerProblem problem = AnswerProblem::none;
    EXPECT_FALSE(parseSiteAnswer(deep, &problem));
    EXPECT_EQ(problem, AnswerProblem::notJsonArray);
    // Brackets inside strings do not count.
    const std::string inString = R"([{"acf": {"mac_version": 1, "mac_new_content": ")" + std::string(1000, '[') + R"("}}])";
    EXPECT_TRUE(parseSiteAnswer(inString));
}

// Only the whole text may be a number: a sign and an exponent are accepted, but any surrounding
// blank, trailing letter, second dot, comma or embedded NUL gives nullopt. "1.10" reads as 1.1, so
// 1.9 compares above it, and "1e99" overflows to infinity instead of failing.
TEST(UpdateAnswer, VersionTexts) {
    struct Case {
        std::string text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"1.2", 1.2f},   {"1.10", 1.1f}, {"1.9", 1.9f},      {"2", 2.0f},     {"0", 0.0f},
        {"-1.5", -1.5f}, {"1e1", 10.0f}, {"+3", 3.0f},       {"1.2.3", {}},   {" 1.2", {}},
        {"\t1.2", {}},   {"1.2 ", {}},   {"1.2a", {}},       {"", {}},        {"v1.2", {}},
        {"1,2", {}},     {std::string("1.2\0", 4), {}},      {std::string("\0" "1", 2), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(readVersion(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(*readVersion("1e99")));
    EXPECT_TRUE(readVersion("1.9") > readVersion("1.10"));
}

// Whole numbers keep ".0" (2.0, 100000.0), very large or small values use an exponent with at
// least two digits, and 0.1 + 0.2 prints all the digits that tell it apart from 0.3; the float
// overload prints 1.2f as "1.2", not as the float's wider double expansion.
TEST(UpdateAnswer, ShortestTexts) {
    const std::pair<double, const char*> doubles[] = {
        {1.2, "1.2"}, {2.0, "2.0"}, {1.1, "1.1"}, {0.0, "0.0"}, {-3.0, "-3.0"}, {100000.0, "100000.0"},
        {1e300, "1.0e+300"}, {1.5e-7, "1.5e-07"}, {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(shortestText(value), text) << value;
    const std::pair<float, const char*> floats[] = {{1.2f, "1.2"}, {2.0f, "2.0"}, {1.1f, "1.1"}, {10.0f, "10.0"}};
    for (const auto& [value, text] : floats) EXPECT_EQ(shortestText(value), text) << value;
    EXPECT_EQ(shortestText(static_cast<float>(INFINITY)), "inf");
}

// Values beyond float range become signed infinity, yet a double only a factor 1 + 1e-9 above
// FLT_MAX still rounds down to FLT_MAX; NaN stays NaN.
TEST(UpdateAnswer, NearestFloat) {
    EXPECT_EQ(nearestFloat(1.2), 1.2f);
    EXPECT_EQ(nearestFloat(1.10), 1.1f);
    EXPECT_EQ(nearestFloat(1e300), INFINITY);
    EXPECT_EQ(nearestFloat(-1e300), -INFINITY);
    EXPECT_EQ(nearestFloat(static_cast<double>(FLT_MAX) * (1 + 1e-9)), FLT_MAX);
    EXPECT_TRUE(std::isnan(nearestFloat(NAN)));
}
