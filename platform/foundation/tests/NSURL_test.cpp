/*
 * Checks NSURL parsing and UTF-8 validation, and loads over HTTP from a loopback test server.
 * URLWithString returns an empty optional for rejected text. An accepted URL gives back its text
 * unchanged, a lower-case scheme, its host, and whether it is a web URL. stringWithContentsOfURL
 * returns the body only when it is valid UTF-8, while dataWithContentsOfURL returns the raw bytes,
 * and both report failures through the optional error pointer.
 */
#include "Foundation/NSURL.h"
#include "Foundation/NSURLLoading.h"

#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"

TEST(NSURL, WhichTextsFormURLs) {
    struct Case {
        const char* text;
        bool valid;
        const char* scheme;
        const char* host;
        bool web;
    };
    const Case cases[] = {
        {"https://example.com/qorviwatermarkplugin", true, "https", "example.com", true},
        {"HTTP://127.0.0.1:8080/wp-json/wp/v2/pages?slug=x", true, "http", "127.0.0.1", true},
        {"https://user@example.com:443/a%20b#frag", true, "https", "example.com", true},
        {"https://[::1]:80/", true, "https", "[::1]", true},
        {"ftp://example.com/file", true, "ftp", "example.com", false},
        {"mailto:someone@example.com", true, "mailto", "", false},
        {"file:///etc/passwd", true, "file", "", false},
        {"https:///nohost", false, "", "", false},
        {"https://exa mple.com", false, "", "", false},
        {"https://example.com/\n", false, "", "", false},
        {"https://例子.com", false, "", "", false},
        {"https://example.com/%zz", false, "", "", false},
        {"https://example.com/%4", false, "", "", false},
        {"https://example.com:port/", false, "", "", false},
        {"example.com/apps", false, "", "", false},
        {"/apps", false, "", "", false},
        {"1http://example.com", false, "", "", false},
        {"", false, "", "", false},
        {"https://example.com/\"'$(rm -rf)", false, "", "", false},
    };
    for (const auto& c : cases) {
        const auto url = NSURL::URLWithString(c.text);
        ASSERT_EQ(url.has_value(), c.valid) << c.text;
        // Rejected texts stop after the validity check, since there is no URL left to inspect.
        if (!url) continue;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->isWebURL(), c.web) << c.text;
    }
}

TEST(NSURL, Utf8Check) {
    // The empty string counts as valid UTF-8; the invalid cases cover bad sequences, overlong
    // forms, surrogates, values past the Unicode range and truncation.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"ascii", true},
        {"检测更新 😀", true},
        {"\xC3\x28", false},
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE4\xB8", false},          // cut short
        {"\xFF", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(isValidUTF8(bytes), valid) << bytes;
}

TEST(NSURLLoading, LoadsTheAnswerOfALocalServer) {
    LoopbackHttpServer server("[{\"ok\": true}] 检测");
    NSErrorPtr error;
    const auto url = NSURL::URLWithString(server.baseAddress() + "/wp-json/wp/v2/pages?slug=abc");
    ASSERT_TRUE(url);
    const auto text = stringWithContentsOfURL(*url, &error);
    // The error is dereferenced only when the load failed, which is when the call is expected to
    // have set it.
    ASSERT_TRUE(text) << error->localizedDescription();
    EXPECT_EQ(*text, "[{\"ok\": true}] 检测");
    ASSERT_EQ(server.requests().size(), 1u);
    // The server saw a single GET whose path and query match the URL exactly.
    EXPECT_EQ(server.requests()[0], "GET /wp-json/wp/v2/pages?slug=abc HTTP/1.1");
}

TEST(NSURLLoading, ErrorsNameWhatFailed) {
    // This server answers with bytes that are not UTF-8. The text load must fail with a message
    // naming UTF-8, while the data load of the same URL still returns the raw bytes.
    LoopbackHttpServer notText("\xFF\xFE");
    NSErrorPtr error;
    EXPECT_FALSE(stringWithContentsOfURL(*NSURL::URLWithString(notText.baseAddress() + "/"), &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("UTF-8"), std::string::npos);
    // The bytes themselves load.
    EXPECT_EQ(dataWithContentsOfURL(*NSURL::URLWithString(notText.baseAddress() + "/"), nullptr), "\xFF\xFE");

    // Cleared so that the following check sees the error set by this call, not the one left by the
    // UTF-8 failure.
    error.reset();
    // A file URL parses but is not loadable here, and the error calls it unsupported.
    EXPECT_FALSE(dataWithContentsOfURL(*NSURL::URLWithString("file:///etc/hostname"), &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("Unsupported URL"), std::string::npos);

    // Nothing listens on the port of a server that has gone.
    int port = 0;
    {
        LoopbackHttpServer gone("", 0);
        port = gone.port();
    }
    // The gone server was destroyed when its block ended, so a connection to its port fails in the
    // URL error domain.
    error.reset();
    EXPECT_FALSE(dataWithContentsOfURL(*NSURL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "NSURLErrorDomain");
}
