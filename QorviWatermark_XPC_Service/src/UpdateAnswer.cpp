#include "UpdateAnswer.h"

#include "JsonNestingLimit.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace update_answer {

namespace {

// The answer as JSON, read with the nesting limit of every JSON reader of ours, so that no answer
// can make the parser or the value's destruction recurse without bound; discarded when it is
// not JSON or nests too deeply.
nlohmann::json parseAnswer(std::string_view text) {
    try {
        return qw::json::parseNestingAtMost(text.begin(), text.end(), qw::json::kMaxNestingDepth);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

template <class Number>
std::string shortest(Number value) {
    // Positional digits for the magnitudes that versions have, an exponent beyond them.
    const Number magnitude = std::fabs(value);
    const bool positional = magnitude == 0 || (magnitude >= Number(1e-4) && magnitude < Number(1e16));
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      positional ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (!std::isfinite(value) || text.find('.') != std::string::npos) return text;
    const size_t exponent = text.find('e');
    if (exponent == std::string::npos) return text + ".0";
    return text.insert(exponent, ".0");
}

void report(AnswerProblem* problem, AnswerProblem value) {
    if (problem) *problem = value;
}

}  // namespace

std::optional<SiteAnswer> parseSiteAnswer(std::string_view text, AnswerProblem* problem) {
    report(problem, AnswerProblem::notJsonArray);
    const nlohmann::json document = parseAnswer(text);
    if (document.is_discarded() || !document.is_array()) return std::nullopt;

    report(problem, AnswerProblem::noVersion);
    if (document.empty() || !document.back().is_object()) return std::nullopt;
    const auto& page = document.back();
    const auto acf = page.find("acf");
    if (acf == page.end() || !acf->is_object()) return std::nullopt;
    const auto version = acf->find("mac_version");
    if (version == acf->end() || !version->is_number()) return std::nullopt;

    SiteAnswer answer;
    answer.version = version->get<double>();
    if (const auto content = acf->find("mac_new_content"); content != acf->end() && content->is_string()) {
        answer.content = content->get<std::string>();
    }
    report(problem, AnswerProblem::none);
    return answer;
}

std::optional<float> readVersion(std::string_view text) {
    if (text.empty()) return std::nullopt;
    switch (text.front()) {
        case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': case '\0':
            return std::nullopt;
        default:
            break;
    }
    const std::string copy(text);  // strtof needs the terminating NUL
    char* end = nullptr;
    const float value = strtof_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

float nearestFloat(double value) {
    if (std::isnan(value)) return NAN;
    const double magnitude = std::fabs(value);
    if (magnitude <= FLT_MAX) return static_cast<float>(value);
    // Beyond the largest float: values within half a step of it round down to it, the rest to
    // infinity. A step there is 2^104.
    const float limit = magnitude < static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103) ? FLT_MAX : INFINITY;
    return value < 0 ? -limit : limit;
}

std::string shortestText(double value) { return shortest(value); }
std::string shortestText(float value) { return shortest(value); }

}  // namespace update_answer
