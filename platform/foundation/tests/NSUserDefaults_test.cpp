/*
 * Tests the user-defaults store, which keeps its values in an XML property list file under the
 * config folder. Each fixture points XDG_CONFIG_HOME at a fresh temporary folder and installs a
 * main bundle whose identifier names the file. The shared instance from standardUserDefaults
 * therefore resolves to that folder's com.example.defaults.plist. The tests cover saving and
 * reloading, reading texts as booleans, recovering from damaged files, resolving the path from the
 * environment, failed writes and concurrent writers. resetStandardUserDefaults has to run after
 * the environment or bundle changes, so that the shared instance is built again from them.
 */
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSUserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "TemporaryFolder.h"

using ::testing::HasSubstr;

namespace {

// XDG_CONFIG_HOME in a temporary folder and a main bundle with an identifier, for one test.
class DefaultsFolder : public ::testing::Test {
protected:
    // The environment and main bundle are set before the reset, so the next standardUserDefaults
    // call uses this test's folder and identifier rather than a shared instance left by an earlier
    // test.
    DefaultsFolder() {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        bundles.write("App.app/Contents/Info.plist", infoPlistXml({{"CFBundleIdentifier", "com.example.defaults"}}));
        NSBundle::setMainBundle(NSBundle::bundleWithPath(bundles / "App.app"));
        NSUserDefaults::resetStandardUserDefaults();
    }
    // Teardown runs in the reverse order: the shared instance is dropped before the bundle and
    // environment it was built from, so no later test inherits it.
    ~DefaultsFolder() override {
        NSUserDefaults::resetStandardUserDefaults();
        NSBundle::setMainBundle(nullptr);
        unsetenv("XDG_CONFIG_HOME");
    }
    // The expected file is the bundle identifier plus .plist, directly inside the config folder.
    std::string file() const { return config / "com.example.defaults.plist"; }

    TemporaryFolder config;
    TemporaryFolder bundles;
};

// Suites named Concurrent also run under ThreadSanitizer.
class DefaultsFolderConcurrent : public DefaultsFolder {};

}  // namespace

TEST_F(DefaultsFolder, ValuesPersistInThePropertyListFile) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->path(), file());
    // Until a reset, every call returns the same cached instance.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults(), defaults);
    EXPECT_FALSE(defaults->boolForKey("NO_ALERt_AGAIN"));
    // A key that was never set reads as false through boolForKey and as nullopt through
    // stringForKey.
    EXPECT_EQ(defaults->stringForKey("NO_ALERt_AGAIN_localVersionVersio"), std::nullopt);

    defaults->setBool(true, "NO_ALERt_AGAIN");
    defaults->setObject("1.0", "NO_ALERt_AGAIN_localVersionVersio");
    // Non-ASCII text that also holds XML's special characters must come back unchanged after a
    // save and reload.
    defaults->setObject("检测 <&>", "text");
    EXPECT_TRUE(defaults->synchronize());

    const std::string xml = fileContents(file());
    EXPECT_THAT(xml, HasSubstr("<key>NO_ALERt_AGAIN</key>"));
    EXPECT_THAT(xml, HasSubstr("<true/>"));
    EXPECT_THAT(xml, HasSubstr("<string>1.0</string>"));

    // A reset forces a new instance, so the reads below come from the file on disk and not from
    // memory.
    NSUserDefaults::resetStandardUserDefaults();
    auto again = NSUserDefaults::standardUserDefaults();
    EXPECT_NE(again, defaults);
    EXPECT_TRUE(again->boolForKey("NO_ALERt_AGAIN"));
    EXPECT_EQ(again->stringForKey("NO_ALERt_AGAIN_localVersionVersio"), "1.0");
    EXPECT_EQ(again->stringForKey("text"), "检测 <&>");
    // A boolean stored as true reads back as the string "1".
    EXPECT_EQ(again->stringForKey("NO_ALERt_AGAIN"), "1");

    // Both removeObjectForKey and setObject with nullopt delete the key; the test expects each
    // deletion to reach the file without an explicit synchronize.
    again->removeObjectForKey("text");
    again->setObject(std::nullopt, "NO_ALERt_AGAIN_localVersionVersio");
    EXPECT_EQ(NSUserDefaults(file()).stringForKey("text"), std::nullopt);
    EXPECT_EQ(NSUserDefaults(file()).stringForKey("NO_ALERt_AGAIN_localVersionVersio"), std::nullopt);
}

TEST_F(DefaultsFolder, TextsReadAsBooleansTheWayThePlatformReadsThem) {
    NSUserDefaults defaults(config / "texts.plist");
    // Any nonzero number counts as true ("12"), as do YES and true in either case; "0", "no" and
    // the empty text read as false.
    const std::pair<const char*, bool> cases[] = {{"YES", true}, {"true", true}, {"TRUE", true}, {"1", true},
                                                  {"12", true},  {"0", false},   {"no", false},  {"", false}};
    for (const auto& [text, expected] : cases) {
        defaults.setObject(text, "k");
        EXPECT_EQ(defaults.boolForKey("k"), expected) << text;
    }
}

TEST_F(DefaultsFolder, DamagedFileReadsAsEmptyWithOneLogLineAndIsReplaced) {
    // Three kinds of damage: XML cut off inside a key, binary bytes with an embedded NUL (the
    // length is given because the literal holds \x00), and a well-formed plist whose root is an
    // array rather than a dict.
    for (const std::string& damage : {std::string("<?xml version=\"1.0\"?><plist><dict><key>a"),
                                     std::string("\x00\x01\x02garbage", 10), std::string("<plist><array/></plist>")}) {
        config.write("com.example.defaults.plist", damage);
        NSUserDefaults::resetStandardUserDefaults();
        // The sink starts after the reset but before the load, so it sees only the load's own log
        // line.
        SystemLogSink sink;
        auto defaults = NSUserDefaults::standardUserDefaults();
        EXPECT_FALSE(defaults->boolForKey("a"));
        EXPECT_EQ(defaults->stringForKey("a"), std::nullopt);
        ASSERT_EQ(sink.lines().size(), 1u);
        EXPECT_THAT(sink.lines()[0], HasSubstr("damaged"));
        // Writing after damage replaces the file with a valid one that a new instance can read.
        defaults->setBool(true, "a");
        EXPECT_TRUE(NSUserDefaults(file()).boolForKey("a"));
    }
}

// With XDG_CONFIG_HOME unset, the path falls back to HOME/.config; a relative XDG_CONFIG_HOME is
// ignored in the same way.
TEST_F(DefaultsFolder, UnsetConfigHomeMeansDotConfig) {
    unsetenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(NSUserDefaults::pathForIdentifier("com.qorvi.watermark.service"),
              "/home/someone/.config/com.qorvi.watermark.service.plist");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(NSUserDefaults::pathForIdentifier("x"), "/home/someone/.config/x.plist");
    setenv("HOME", savedHome.c_str(), 1);
    // Identifiers with a path component or an empty identifier give nullopt, whatever HOME is.
    EXPECT_EQ(NSUserDefaults::pathForIdentifier("../evil"), std::nullopt);
    EXPECT_EQ(NSUserDefaults::pathForIdentifier(""), std::nullopt);
}

TEST_F(DefaultsFolder, UnwritableFolderFailsSynchronizeAndKeepsValuesInMemory) {
    // A plain file where the parent folder should be makes every write of the plist fail.
    config.write("blocked", "a plain file where a folder should be");
    NSUserDefaults defaults(config / "blocked/defaults.plist");
    SystemLogSink sink;
    defaults.setBool(true, "k");
    // The value stays readable in memory even though saving it fails and is logged.
    EXPECT_TRUE(defaults.boolForKey("k"));
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(sink.lines().empty());
}

// Four threads each write 10 strings and 10 booleans to their own keys and synchronize after each
// pair. A fresh instance must then hold all 80 values, so no synchronize may overwrite another
// thread's write with an older copy.
TEST_F(DefaultsFolderConcurrent, WritersAndReadersEndWithEveryValue) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    constexpr int kThreads = 4;
    constexpr int kKeys = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            auto shared = NSUserDefaults::standardUserDefaults();
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
                shared->setObject(std::to_string(k), key);
                shared->setBool(k % 2 == 0, key + "b");
                // These reads target keys that other threads may not have written yet; their
                // results are ignored, and they only exercise reading alongside writing.
                shared->boolForKey("t0k0b");
                shared->stringForKey("t1k1");
                shared->synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    NSUserDefaults reread(file());
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
            EXPECT_EQ(reread.stringForKey(key), std::to_string(k));
            EXPECT_EQ(reread.boolForKey(key + "b"), k % 2 == 0);
        }
    }
}
