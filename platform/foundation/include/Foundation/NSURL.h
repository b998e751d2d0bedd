// Absolute URLs. A text forms a URL only when it is an absolute URL made of the characters that
// URLs allow (letters, digits, -._~:/?#[]@!$&'()*+,;= and %XX escapes), with a scheme; an
// http or https URL also needs a host. Blanks, control characters, non-ASCII text, bad escapes
// and scheme-less text do not form a URL.
//
//   auto url = NSURL::URLWithString("https://example.com/apps");   // scheme "https", host "example.com"
//   NSURL::URLWithString("https://exa mple.com");                   // nothing
#pragma once

#include <optional>
#include <string>
#include <string_view>

class NSURL {
public:
    static std::optional<NSURL> URLWithString(std::string_view text);

    const std::string& absoluteString() const { return text_; }
    // The scheme in lower case.
    const std::string& scheme() const { return scheme_; }
    // The host of a URL with an authority ("//host..."), otherwise empty.
    const std::string& host() const { return host_; }
    // An http or https URL with a host: what may be loaded or opened in a browser.
    bool isWebURL() const { return (scheme_ == "http" || scheme_ == "https") && !host_.empty(); }

private:
    NSURL(std::string text, std::string scheme, std::string host)
        : text_(std::move(text)), scheme_(std::move(scheme)), host_(std::move(host)) {}

    std::string text_;
    std::string scheme_;
    std::string host_;
};
