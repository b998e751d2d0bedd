// Whatever the web site answers, reading it ends in a site answer or a problem, never a crash;
// and every version text reads or does not read without harm.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "UpdateAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    update_answer::AnswerProblem problem = update_answer::AnswerProblem::none;
    const auto answer = update_answer::parseSiteAnswer(text, &problem);
    if (answer.has_value() != (problem == update_answer::AnswerProblem::none)) std::abort();
    if (answer) {
        const float site = update_answer::nearestFloat(answer->version);
        update_answer::shortestText(site);
        // The stored text of a skipped version reads back as the same 64-bit number.
        const std::string exact = update_answer::shortestText(answer->version);
        if (std::strtod(exact.c_str(), nullptr) != answer->version) std::abort();
        if (!update_answer::readVersion(exact)) std::abort();
    }
    update_answer::readVersion(text);
    return 0;
}
