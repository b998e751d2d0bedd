// What the built bundle carries: its property list, the entitlements, the template and the two
// thumbnails that the build drew.
#include "InstallerRun.h"

#include <nlohmann/json.hpp>

#include <regex>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"

namespace qw::installer::test {
namespace {

const fs::path kResources = kBuiltBundle / "Contents" / "Resources";

TEST(Bundle, InfoNamesTheInstallerAndItsSettings) {
    const auto bundle = NSBundle::bundleWithPath(kBuiltBundle);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.qorvi.watermark.installer");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleExecutable"), "QorviWatermark");
    const auto mainInterface = bundle->objectForInfoDictionaryKey("NSMainNibFile");
    ASSERT_TRUE(mainInterface);
    // The main interface is named without an extension; the bundle must hold it as a .json
    // resource.
    EXPECT_TRUE(bundle->pathForResource(*mainInterface, "json"));
    // The base address: an https address of a reserved example domain, without a path.
    const auto base = bundle->objectForInfoDictionaryKey("WebSiteBaseAddress");
    ASSERT_TRUE(base);
    const auto url = NSURL::URLWithString(*base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(*base, "https://" + url->host());
}

TEST(Bundle, EntitlementsHoldTheThreeSandboxRightsAsTrue) {
    const std::string text = readFile(kResources / "QorviWatermark.entitlements");
    // rfind from position 0 only matches at the start, so this checks that the text begins with
    // the XML declaration.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    for (const char* key : {"com.apple.security.app-sandbox", "com.apple.security.assets.movies.read-write",
                            "com.apple.security.files.user-selected.read-write"}) {
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string("<key>") + key + "</key>\\s*<true/>"))) << key;
    }
    const std::regex key("<key>");
    // Exactly three keys in all, so no entitlement beyond the three checked above is present.
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), key), std::sregex_iterator()), 3);
}

TEST(Bundle, TheTemplateNamesTheEffectsPrincipalClass) {
    // With exceptions off, bad JSON yields a discarded value, which is not an object, so the
    // assertion below stops the test instead of a throw.
    const auto document = nlohmann::json::parse(readFile(kResources / "Qorvi动态水印.moef"), nullptr, false);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["format"], "qorvi-effect-template");
    EXPECT_EQ(document["effect"]["principalClass"], "QorviWatermarkPlugIn");
    EXPECT_EQ(document["parameters"].size(), 23u);
}

// PNG pictures of the sizes the build asked for.
TEST(Bundle, TheThumbnailsArePicturesOfTheirSizes) {
    const struct {
        const char* file;
        uint32_t width, height;
    } thumbnails[] = {{"small.png", 160, 90}, {"large.png", 640, 360}};
    for (const auto& t : thumbnails) {
        const std::string bytes = readFile(kResources / t.file);
        // The width and height are read from bytes 16 to 23, so at least 25 bytes are required
        // before reading them.
        ASSERT_GT(bytes.size(), 24u) << t.file;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << t.file;
        const auto word = [&](size_t at) {
            uint32_t value = 0;
            // Big-endian: bytes 00 00 00 A0 give 160.
            for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
            return value;
        };
        // In PNG, the 8-byte signature, the 4-byte chunk length and the 4-byte "IHDR" type come
        // first, so the width starts at byte 16 and the height at byte 20.
        EXPECT_EQ(word(16), t.width) << t.file;
        EXPECT_EQ(word(20), t.height) << t.file;
    }
}

}  // namespace
}  // namespace qw::installer::test
