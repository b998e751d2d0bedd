/*
 * Tests NSBundle, NSError and the localized-string helpers against bundles written into a
 * temporary folder. makeBundle writes an Info.plist, a Localizable.strings holding the given text
 * and one JSON resource, then opens the bundle. The tests cover lookups, refusal of names that
 * leave the resource folder, logging of damaged files, and main-bundle and per-class registration.
 */
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "TemporaryFolder.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class BundleFolder : public ::testing::Test {
protected:
    std::shared_ptr<NSBundle> makeBundle(const std::string& localizable) {
        folder.write("Test.xpc/Contents/Info.plist",
                     infoPlistXml({{"CFBundleIdentifier", "com.example.test"},
                                   {"CFBundleShortVersionString", "1.2"},
                                   {"CFBundleExecutable", "Test"}}));
        folder.write("Test.xpc/Contents/Resources/Localizable.strings", localizable);
        folder.write("Test.xpc/Contents/Resources/LogoView.json", "{}");
        return NSBundle::bundleWithPath(folder / "Test.xpc");
    }

    TemporaryFolder folder;
};

// Suites named Concurrent also run under ThreadSanitizer.
class BundleFolderConcurrent : public BundleFolder {};

}  // namespace

// An error built with a description reports it and its code. A default one reports the generic
// sentence.
TEST(NSError, DescriptionOrGenericText) {
    const auto own = NSError::withDescription("拷贝失败", 7);
    EXPECT_EQ(own->localizedDescription(), "拷贝失败");
    EXPECT_EQ(own->code(), 7);
    EXPECT_TRUE(own->hasDescription());
    EXPECT_FALSE(own->domain().empty());

    const NSError unknown;
    EXPECT_FALSE(unknown.hasDescription());
    EXPECT_EQ(unknown.localizedDescription(), "The operation couldn't be completed.");

    NSErrorPtr out;
    NSSetError(&out, own);
    EXPECT_EQ(out, own);
    NSSetError(nullptr, own);  // a caller that did not ask for the error
}

// Each refused case names something other than one file of the resource folder: a missing file, a
// path out of it, an empty name, or a type holding a slash.
TEST_F(BundleFolder, InfoAndResources) {
    const auto bundle = makeBundle("");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.test");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), "1.2");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Missing"), std::nullopt);
    EXPECT_EQ(bundle->executablePath(), folder / "Test.xpc/Contents/MacOS/Test");
    EXPECT_EQ(bundle->resourcePath(), folder / "Test.xpc/Contents/Resources");
    EXPECT_EQ(bundle->pathForResource("LogoView", "json"), folder / "Test.xpc/Contents/Resources/LogoView.json");
    EXPECT_EQ(bundle->pathForResource("LogoView.json", ""), folder / "Test.xpc/Contents/Resources/LogoView.json");
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"Missing", "json"}, {"../Info", "plist"}, {"..", ""}, {"", "json"}, {"LogoView", "json/x"}}) {
        EXPECT_EQ(bundle->pathForResource(name, type), std::nullopt) << name << "." << type;
    }
}

// A missing folder or an empty path gives no bundle. A folder without Info.plist still gives a
// bundle, with empty info and an empty executable path.
TEST_F(BundleFolder, MissingFolderOrInfo) {
    EXPECT_EQ(NSBundle::bundleWithPath(folder / "Nothing.xpc"), nullptr);
    EXPECT_EQ(NSBundle::bundleWithPath(""), nullptr);
    folder.write("Bare.xpc/Contents/Resources/x", "");
    const auto bare = NSBundle::bundleWithPath(folder / "Bare.xpc");
    ASSERT_TRUE(bare);
    EXPECT_THAT(bare->infoDictionary(), IsEmpty());
    EXPECT_EQ(bare->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(bare->executablePath(), "");
}

// A truncated Info.plist opens as empty and produces exactly one log line naming the file.
TEST_F(BundleFolder, DamagedInfoReadsAsEmptyAndIsLogged) {
    folder.write("Bad.xpc/Contents/Info.plist", "<plist><dict><key>A</key>");
    SystemLogSink sink;
    const auto bundle = NSBundle::bundleWithPath(folder / "Bad.xpc");
    ASSERT_TRUE(bundle);
    EXPECT_THAT(bundle->infoDictionary(), IsEmpty());
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_THAT(sink.lines()[0], HasSubstr("Info.plist"));
}

TEST_F(BundleFolder, StringTableLookups) {
    const auto bundle = makeBundle(
        "\xEF\xBB\xBF/* The panel */\n"
        "\"Qorvi动态水印\" = \"Qorvi 动态水印\";\n"
        "// a line comment\n"
        "\"quote \\\"in\\\" key\" = \"line\\nfeed\\ttab \\\\ back\";  /* after */\n"
        "\"unicode\"=\"\\U00e9\\u4e2d\\uD83D\\uDE00\";\n"
        "\"empty\" = \"\";\n");
    ASSERT_TRUE(bundle);
    struct Case {
        std::string key;
        std::optional<std::string> value;
        std::optional<std::string> table;
        std::string expected;
    };
    // A missing key returns a non-empty value if one is given, and otherwise the key. A table that
    // is missing or not a plain file name falls back the same way.
    const std::vector<Case> cases = {
        {"Qorvi动态水印", std::nullopt, std::nullopt, "Qorvi 动态水印"},
        {"Qorvi动态水印", std::nullopt, "Localizable", "Qorvi 动态水印"},
        {"quote \"in\" key", std::nullopt, std::nullopt, "line\nfeed\ttab \\ back"},
        {"unicode", std::nullopt, std::nullopt, "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"empty", std::nullopt, std::nullopt, ""},
        {"版本", std::nullopt, std::nullopt, "版本"},
        {"版本", "", std::nullopt, "版本"},
        {"版本", "Version", std::nullopt, "Version"},
        {"Qorvi动态水印", std::nullopt, "Localizable_upate", "Qorvi动态水印"},
        {"Qorvi动态水印", "fallback", "../Localizable", "fallback"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key;
    }
    EXPECT_EQ(NSLocalizedStringWithDefaultValue("版本", std::nullopt, *bundle, "", ""), "版本");
    EXPECT_EQ(NSLocalizedStringWithDefaultValue("Qorvi动态水印", "Localizable", *bundle, "", ""), "Qorvi 动态水印");
}

// The second pair lacks its ';', so reading stops there. "a" is kept, "c" falls back to its key,
// and one log line names the table.
TEST_F(BundleFolder, DamagedTableKeepsEntriesBeforeTheFault) {
    SystemLogSink sink;
    const auto bundle = makeBundle("\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";\n");
    EXPECT_EQ(bundle->localizedStringForKey("a", std::nullopt, std::nullopt), "1");
    EXPECT_EQ(bundle->localizedStringForKey("c", std::nullopt, std::nullopt), "c");
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_THAT(sink.lines()[0], HasSubstr("Localizable.strings"));
}

// bundleForClass falls back to the main bundle for a class never registered or registered with
// nullptr. setMainBundle(nullptr) restores the executable's folder as the main bundle.
TEST_F(BundleFolder, MainBundleAndClasses) {
    const auto original = NSBundle::mainBundle();
    ASSERT_TRUE(original);
    // A test program is not inside a bundle: its main bundle is the executable's folder.
    EXPECT_EQ(original->objectForInfoDictionaryKey("CFBundleIdentifier"), std::nullopt);

    const auto bundle = makeBundle("\"k\" = \"v\";");
    NSBundle::setMainBundle(bundle);
    EXPECT_EQ(NSBundle::mainBundle(), bundle);
    EXPECT_EQ(NSLocalizedString("k", "comment"), "v");
    EXPECT_EQ(NSBundle::bundleForClass("Unregistered"), bundle);

    const auto other = NSBundle::bundleWithPath(folder.path().string());
    NSBundle::registerClass("LogoView", other);
    EXPECT_EQ(NSBundle::bundleForClass("LogoView"), other);
    NSBundle::registerClass("LogoView", nullptr);
    EXPECT_EQ(NSBundle::bundleForClass("LogoView"), bundle);

    NSBundle::setMainBundle(nullptr);
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), original->bundlePath());
}

// Eight threads make the first lookup in one table at once, and each must get "v".
TEST_F(BundleFolderConcurrent, FirstLookupsOfOneTable) {
    const auto bundle = makeBundle("\"k\" = \"v\";");
    std::vector<std::thread> threads;
    std::vector<std::string> answers(8);
    for (size_t i = 0; i < answers.size(); ++i) {
        threads.emplace_back([&, i] { answers[i] = bundle->localizedStringForKey("k", std::nullopt, std::nullopt); });
    }
    for (auto& t : threads) t.join();
    for (const auto& a : answers) EXPECT_EQ(a, "v");
}
