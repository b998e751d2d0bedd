// The pieces of the update check that read and write numbers and the site's answer, apart from
// the check itself so that each can be tested (and fuzzed) alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update_answer {

// What the site's answer says: the last page's "acf" "mac_version" and "mac_new_content".
struct SiteAnswer {
    double version = 0;
    std::string content;  // empty when absent or not a string
};

enum class AnswerProblem {
    none,
    notJsonArray,    // not JSON, too deeply nested, or its top level is not an array
    noVersion,       // empty array, last element or "acf" not an object, "mac_version" not a number
};

// Reads the answer text. Never fails in any other way, whatever the text.
std::optional<SiteAnswer> parseSiteAnswer(std::string_view text, AnswerProblem* problem = nullptr);

// A version text as a 32-bit number: only when strtof in the C locale consumes all of it and it
// does not start with white space or NUL ("1.2" reads; "1.2.3", " 1.2", "1.2 ", "" do not).
std::optional<float> readVersion(std::string_view text);

// The 32-bit value nearest to `value` (infinity beyond the largest finite float, as IEEE rounding
// gives it, rather than an undefined conversion).
float nearestFloat(double value);

// The shortest decimal text that reads back as the same number, with at least one digit after
// the point: 1.2 as "1.2", 2 as "2.0", 100000 as "100000.0"; magnitudes below 1e-4 or from 1e16
// on with an exponent: 1e300 as "1.0e+300".
std::string shortestText(double value);
std::string shortestText(float value);

}  // namespace update_answer
