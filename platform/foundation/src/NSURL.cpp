/*
 * Checks a URL string and splits out its lowercased scheme and its host, using the hand-written
 * character tests here, and returns nothing for text that fails. Every character must be a URL
 * character or part of a percent escape. The scheme must start with a letter, and http or https
 * needs a host.
 */
#include "Foundation/NSURL.h"

#include <algorithm>
#include <cctype>

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters a URL may hold as they stand (unreserved and reserved characters).
bool isURLCharacter(char c) {
    static constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=";
    return isAlpha(c) || isDigit(c) || kOthers.find(c) != std::string_view::npos;
}

}  // namespace

std::optional<NSURL> NSURL::URLWithString(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Each % needs two hex digits after it, so "%4" at the end or "%zz" fails; the loop
            // then skips those two digits.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
                return std::nullopt;
            }
            i += 2;
        } else if (!isURLCharacter(text[i])) {
            return std::nullopt;
        }
    }
    const size_t colon = text.find(':');
    // A missing colon, a leading colon, or a scheme starting with a non-letter fails.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
    std::string scheme(text.substr(0, colon));
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    std::string host;
    const std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        std::string_view authority = rest.substr(2);
        authority = authority.substr(0, authority.find_first_of("/?#"));
        // User information up to the last '@' is dropped.
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
        std::string_view hostPart = authority;
        if (!hostPart.empty() && hostPart.front() == '[') {
            const size_t close = hostPart.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view after = hostPart.substr(close + 1);
            if (!after.empty() && after.front() != ':') return std::nullopt;
            hostPart = hostPart.substr(0, close + 1);
        } else if (const size_t portColon = hostPart.find(':'); portColon != std::string_view::npos) {
            const std::string_view port = hostPart.substr(portColon + 1);
            // An empty port, as in "h:", passes; a port of more than five digits fails.
            if (!std::all_of(port.begin(), port.end(), isDigit) || port.size() > 5) return std::nullopt;
            hostPart = hostPart.substr(0, portColon);
        }
        // Brackets are allowed only around a whole literal at the start.
        if (hostPart.find_first_of("[]") != std::string_view::npos && hostPart.front() != '[') return std::nullopt;
        host = std::string(hostPart);
    }
    if ((scheme == "http" || scheme == "https") && host.empty()) return std::nullopt;
    return NSURL(std::string(text), std::move(scheme), std::move(host));
}
