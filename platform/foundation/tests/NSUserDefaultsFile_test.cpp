// What a rewrite of the user-defaults file keeps: entries of every type, the links that lead to
// it, its mode and owner; when it writes at all; and where the file is without a home folder.
#include "Foundation/NSLog.h"
#include "Foundation/NSUserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <plist/plist.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "ChildProgram.h"
#include "TemporaryFolder.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Run as a child program by the home-folder tests: reports, one fact a line, what user defaults
// do in the environment and under the user it was started with, then ends before any test runs.
const bool kProbe = [] {
    // This runs during static initialization, before main and before any test. Only a child
    // started with QW_DEFAULTS_PROBE set goes past this line.
    if (!std::getenv("QW_DEFAULTS_PROBE")) return false;
    // The sink is created before any defaults call, so every log line that path lookup, loading or
    // synchronizing emits is counted.
    SystemLogSink sink;
    const auto path = NSUserDefaults::pathForIdentifier("com.example.probe");
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The probe prints none when no path can be found for the identifier.
    std::printf("path %s\n", path ? path->c_str() : "none");
    std::printf("read %d\n", defaults->boolForKey("k") ? 1 : 0);
    // Setting values and then synchronizing forces a write attempt, and that attempt is what must
    // fail when there is no home folder.
    defaults->setBool(true, "k");
    defaults->setObject("1.0", "text");
    std::printf("synchronize %d\n", defaults->synchronize() ? 1 : 0);
    std::printf("log lines %zu\n", sink.lines().size());
    for (const auto& line : sink.lines()) std::printf("log %s\n", line.c_str());
    // _Exit does not flush stdio, so the printed lines must be flushed first or the parent could
    // read nothing.
    std::fflush(stdout);
    // _Exit ends the child without running static destructors or returning to the test runner, so
    // no test of this program runs in the child.
    std::_Exit(0);
}();

const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Wraps dictionary entries in the plist header and closing tags, so plistXml("") is an empty
// dictionary.
std::string plistXml(const std::string& entries) { return kHeader + "<dict>\n" + entries + "</dict>\n</plist>\n"; }

// An entry of every property-list type.
const std::string kEveryType = plistXml(
    "<key>flag</key><true/>\n"
    "<key>text</key><string>1.0</string>\n"
    "<key>integer</key><integer>42</integer>\n"
    "<key>negative</key><integer>-7</integer>\n"
    "<key>zero</key><integer>0</integer>\n"
    "<key>real</key><real>1.5</real>\n"
    "<key>realZero</key><real>0.0</real>\n"
    "<key>date</key><date>2024-05-01T12:00:00Z</date>\n"
    "<key>data</key><data>AAEC/w==</data>\n"
    "<key>array</key><array><integer>1</integer><string>two</string><false/></array>\n"
    "<key>dictionary</key><dict><key>inner</key><real>2.5</real><key>list</key><array/></dict>\n");

// Each top-level entry of a property list, by key, as the XML of that entry alone.
std::map<std::string, std::string> entriesOf(const std::string& bytes) {
    // Comparing entry by entry instead of whole files means a rewrite that reorders keys or
    // reformats the XML still matches.
    std::map<std::string, std::string> entries;
    plist_t root = nullptr;
    // On bytes that do not parse, root stays null and an empty map is returned.
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return entries;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        // At the end of the dictionary the node comes back null, and the key is freed before
        // leaving the loop.
        plist_dict_next_item(root, iter, &key, &node);
        if (!node) {
            std::free(key);
            break;
        }
        // The entry is copied so that it serializes as a plist document of its own, giving one XML
        // string per value.
        plist_t alone = plist_copy(node);
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(alone, &xml, &length);
        entries[key] = std::string(xml, length);
        plist_to_xml_free(xml);
        plist_free(alone);
        std::free(key);
    }
    std::free(iter);
    plist_free(root);
    return entries;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    // This returns 0 when stat fails. stat follows symbolic links, so the result is the inode of
    // the final target.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // Sorted so the listing can be compared with ElementsAre whatever order the directory yields.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class DefaultsFile : public ::testing::Test {
protected:
    std::string file() const { return folder / "defaults.plist"; }
    TemporaryFolder folder;
};

}  // namespace

TEST_F(DefaultsFile, ARewriteKeepsEveryEntryOfEveryType) {
    folder.write("defaults.plist", kEveryType);
    NSUserDefaults defaults(file());
    defaults.setBool(true, "NO_ALERt_AGAIN");
    defaults.setObject("2.0", "text");
    // Two keys were set here, but the write must also keep every untouched entry with its type.
    ASSERT_TRUE(defaults.synchronize());

    auto expected = entriesOf(kEveryType);
    // The source has eleven entries. The file must hold those eleven, with text replaced, plus the
    // new key, for twelve in all.
    ASSERT_EQ(expected.size(), 11u);
    // The expected XML of the changed entries comes from the same serializer that reads the file,
    // so formatting cannot cause a mismatch.
    expected["text"] = entriesOf(plistXml("<key>text</key><string>2.0</string>"))["text"];
    expected["NO_ALERt_AGAIN"] = entriesOf(plistXml("<key>NO_ALERt_AGAIN</key><true/>"))["NO_ALERt_AGAIN"];
    EXPECT_EQ(entriesOf(fileContents(file())), expected);
}

TEST_F(DefaultsFile, KeptEntriesReadAsBooleansAndTextsTheWayThePlatformReadsThem) {
    folder.write("defaults.plist", kEveryType);
    NSUserDefaults defaults(file());
    // Expected reads of each kept entry. true reads as a Boolean true and as the text 1. Numbers
    // read true unless they are zero, and they read as decimal text, with the real 0.0 as 0. The
    // text 1.0 reads true. Dates, data, arrays, dictionaries and a missing key read false and give
    // no text.
    const struct {
        const char* key;
        bool asBool;
        std::optional<std::string> asText;
    } cases[] = {
        {"flag", true, "1"},          {"text", true, "1.0"},        {"integer", true, "42"},
        {"negative", true, "-7"},     {"zero", false, "0"},         {"real", true, "1.5"},
        {"realZero", false, "0"},     {"date", false, std::nullopt}, {"data", false, std::nullopt},
        {"array", false, std::nullopt}, {"dictionary", false, std::nullopt}, {"missing", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.boolForKey(c.key), c.asBool) << c.key;
        EXPECT_EQ(defaults.stringForKey(c.key), c.asText) << c.key;
    }
}

TEST_F(DefaultsFile, TheFileIsWrittenOnlyWhenAValueDiffersFromWhatItHolds) {
    using Change = std::function<void(NSUserDefaults&)>;
    // Writing false where k is absent counts as a change, while removing an absent key or setting
    // no text for it does not. A Boolean over the integer 1 and the text 1 over true both count as
    // changes because the type differs, even where the value reads alike.
    const struct {
        const char* what;
        std::string entries;
        Change change;
        bool written;
    } cases[] = {
        {"true over true", "<key>k</key><true/>", [](NSUserDefaults& d) { d.setBool(true, "k"); }, false},
        {"false over false", "<key>k</key><false/>", [](NSUserDefaults& d) { d.setBool(false, "k"); }, false},
        {"false where absent", "", [](NSUserDefaults& d) { d.setBool(false, "k"); }, true},
        {"true over false", "<key>k</key><false/>", [](NSUserDefaults& d) { d.setBool(true, "k"); }, true},
        {"the same text", "<key>k</key><string>1.0</string>", [](NSUserDefaults& d) { d.setObject("1.0", "k"); },
         false},
        {"another text", "<key>k</key><string>1.0</string>", [](NSUserDefaults& d) { d.setObject("1.2", "k"); }, true},
        {"a text over a Boolean", "<key>k</key><true/>", [](NSUserDefaults& d) { d.setObject("1", "k"); }, true},
        {"a Boolean over an integer", "<key>k</key><integer>1</integer>",
         [](NSUserDefaults& d) { d.setBool(true, "k"); }, true},
        {"removing what is absent", "", [](NSUserDefaults& d) { d.removeObjectForKey("k"); }, false},
        {"no text where absent", "", [](NSUserDefaults& d) { d.setObject(std::nullopt, "k"); }, false},
        {"removing what is there", "<key>k</key><true/>", [](NSUserDefaults& d) { d.removeObjectForKey("k"); }, true},
        {"synchronize alone", "<key>k</key><true/>", [](NSUserDefaults&) {}, false},
    };
    for (const auto& c : cases) {
        const std::string before = plistXml(c.entries);
        folder.write("defaults.plist", before);
        // Taken before the defaults object opens the file, as the baseline for telling whether
        // synchronize rewrote it.
        const ino_t inode = inodeOf(file());
        NSUserDefaults defaults(file());
        c.change(defaults);
        EXPECT_TRUE(defaults.synchronize()) << c.what;
        // A changed inode is taken as a rewrite. Where no write is expected, the bytes must also
        // be identical, which rules out a change made in place.
        EXPECT_EQ(inodeOf(file()) != inode, c.written) << c.what;
        if (!c.written) {
            EXPECT_EQ(fileContents(file()), before) << c.what;
        }
    }
}

TEST_F(DefaultsFile, ADamagedFileIsLeftAsItIsUntilAValueIsSet) {
    // The document is cut off in the middle of an entry, so it does not parse.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1";
    folder.write("defaults.plist", damaged);
    NSUserDefaults defaults(file());
    // A file that does not parse reads as having no values.
    EXPECT_FALSE(defaults.boolForKey("a"));
    // Removing a key and setting no text are both no-ops against the empty content, so synchronize
    // succeeds without writing and the damaged bytes survive.
    defaults.removeObjectForKey("a");
    defaults.setObject(std::nullopt, "b");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(fileContents(file()), damaged);

    // Setting a real value replaces the damaged file at once, with no synchronize call.
    defaults.setBool(false, "a");
    EXPECT_EQ(entriesOf(fileContents(file())).count("a"), 1u);
}

TEST_F(DefaultsFile, ModeOwnerAndGroupAreKept) {
    // The tests run as root, which may give a file to anyone.
    const struct {
        mode_t mode;
        uid_t owner;
        gid_t group;
    } cases[] = {{0644, 0, 0}, {0600, 0, 0}, {0640, 65534, 65534}, {0664, 0, 65534}, {0444, 65534, 0}};
    // For each case the file is recreated, given its owner and group and then its mode, written by
    // setBool alone, and checked: the value must read back and the mode bits, uid and gid must
    // match. The cases include the read-only mode 0444.
    for (const auto& c : cases) {
        folder.write("defaults.plist", plistXml(""));
        ASSERT_EQ(::chown(file().c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file().c_str(), c.mode), 0);
        NSUserDefaults defaults(file());
        defaults.setBool(true, "k");
        struct stat info {};
        ASSERT_EQ(::stat(file().c_str(), &info), 0);
        // A fresh object reads the file back, which shows the value reached disk even when the
        // mode is read-only.
        EXPECT_TRUE(NSUserDefaults(file()).boolForKey("k")) << std::oct << c.mode;
        // Masked with 07777 so only the permission bits are compared, not the file-type bits.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mode;
        EXPECT_EQ(info.st_uid, c.owner) << std::oct << c.mode;
        EXPECT_EQ(info.st_gid, c.group) << std::oct << c.mode;
    }
}

TEST_F(DefaultsFile, AWriteGoesThroughSymbolicLinksToTheFileTheyLeadTo) {
    // Each case builds links in config that lead to elsewhere/real.plist directly, by a relative
    // path, or through a middle link. The write must update that target and leave every link as a
    // link.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link (in the folder) -> target
        bool targetExists;
    } cases[] = {
        {"a link to another folder", {{"defaults.plist", "<elsewhere>/real.plist"}}, true},
        {"a relative link", {{"defaults.plist", "../elsewhere/real.plist"}}, true},
        {"a chain of links", {{"defaults.plist", "middle.plist"}, {"middle.plist", "<elsewhere>/real.plist"}}, true},
        {"a dangling link", {{"defaults.plist", "<elsewhere>/real.plist"}}, false},
    };
    for (const auto& c : cases) {
        TemporaryFolder root;
        fs::create_directories(root / "config");
        fs::create_directories(root / "elsewhere");
        const std::string target = root / "elsewhere/real.plist";
        if (c.targetExists) {
            root.write("elsewhere/real.plist", plistXml("<key>kept</key><integer>5</integer>"));
            ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        }
        for (const auto& [link, to] : c.links) {
            // Replaces the 11-character <elsewhere> marker with the absolute elsewhere folder, so
            // <elsewhere>/real.plist becomes root/elsewhere/real.plist. Other targets, such as
            // ../elsewhere/real.plist, are used as written and resolve relative to config.
            const std::string resolved = to.rfind("<elsewhere>", 0) == 0 ? root / ("elsewhere" + to.substr(11)) : to;
            fs::create_symlink(resolved, root / ("config/" + link));
        }
        const std::string path = root / "config/defaults.plist";
        NSUserDefaults defaults(path);
        defaults.setBool(true, "k");

        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(root / ("config/" + link))) << c.what << ": " << link;
        }
        // Reading the target directly shows where the value went. For the dangling link, the write
        // created the target.
        EXPECT_TRUE(NSUserDefaults(target).boolForKey("k")) << c.what;
        // An existing target's kept entry survives the write, while a newly created target has no
        // such entry.
        EXPECT_EQ(NSUserDefaults(target).stringForKey("kept"),
                  c.targetExists ? std::optional<std::string>("5") : std::nullopt)
            << c.what;
        if (c.targetExists) {
            struct stat info {};
            ::stat(target.c_str(), &info);
            // The target keeps its own mode of 0644 after the rewrite.
            EXPECT_EQ(info.st_mode & 07777, 0644u) << c.what;
        }
        // The temporary file was made beside the target and is gone.
        EXPECT_THAT(namesIn(root / "elsewhere"), ElementsAre("real.plist")) << c.what;
        // config holds only the links, so no temporary file and no regular file in place of a link
        // remains there.
        EXPECT_EQ(namesIn(root / "config").size(), c.links.size()) << c.what;
    }
}

TEST_F(DefaultsFile, ALoopOfLinksFailsWithOneLogLineAndChangesNothing) {
    // defaults.plist and loop.plist lead to each other, so the path never resolves.
    fs::create_symlink("loop.plist", folder / "defaults.plist");
    fs::create_symlink("defaults.plist", folder / "loop.plist");
    SystemLogSink sink;
    NSUserDefaults defaults(file());
    // Reading through the loop gives no value.
    EXPECT_FALSE(defaults.boolForKey("k"));
    defaults.setBool(true, "k");
    defaults.setObject("1.0", "text");
    EXPECT_FALSE(defaults.synchronize());
    // Two sets and a synchronize produce exactly one log line, and that line names the path given.
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_THAT(sink.lines()[0], HasSubstr(file()));
    // No temporary file is left behind, and neither link is replaced.
    EXPECT_THAT(namesIn(folder.path()), ElementsAre("defaults.plist", "loop.plist"));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_TRUE(fs::is_symlink(folder / "loop.plist"));
}

namespace {

// The environment and the user that a home-folder case runs the probe under.
struct HomeCase {
    const char* what;
    uid_t user;
    std::vector<std::string> environment;
};

// The lines the probe (above) printed when this test program ran as `c.user` in `c.environment`.
std::vector<std::string> probe(const HomeCase& c) {
    TemporaryFolder folder;
    const std::string out = folder / "out";
    // /proc/self/exe names this test program itself, so the child runs the same binary and becomes
    // the probe through kProbe.
    const std::string self = fs::read_symlink("/proc/self/exe");
    const std::string ids = std::to_string(c.user);
    ChildProgram child;
    // setpriv sets the real and effective user and group ids to c.user and clears supplementary
    // groups before starting the program.
    child.arguments = {"/usr/bin/setpriv", "--reuid=" + ids, "--regid=" + ids, "--clear-groups", self};
    // The child's environment is built only from the probe flag, a fixed PATH and the case's own
    // entries.
    child.environment = {"QW_DEFAULTS_PROBE=1", "PATH=/usr/bin:/bin"};
    child.environment.insert(child.environment.end(), c.environment.begin(), c.environment.end());
    child.passSanitizerOptions = false;
    child.passHome = false;
    child.standardOutput = out;
    const ChildRun run = runChild(child);
    // The probe ends with _Exit(0), so any other status means the child did not get that far.
    EXPECT_EQ(run.status, 0) << c.what;

    std::vector<std::string> lines;
    std::istringstream in(run.out);
    // Splits the child's output into lines, one fact per line as the probe prints them.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A user that the user database does not know.
constexpr uid_t kUnknownUser = 54321;

}  // namespace

TEST(UserDefaultsHome, WithoutHomeOrConfigHomeTheUserDatabaseNamesTheHomeFolder) {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> savedHome = home ? std::optional<std::string>(home) : std::nullopt;
    const std::optional<std::string> savedConfig = config ? std::optional<std::string>(config) : std::nullopt;
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // With both variables unset, the expected path is the user database's home folder followed by
    // /.config/, the identifier and .plist.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string expected = std::string(entry->pw_dir) + "/.config/com.qorvi.watermark.service.plist";
    EXPECT_EQ(NSUserDefaults::pathForIdentifier("com.qorvi.watermark.service"), expected);
    // Each variable is restored only if it was set at the start.
    if (savedHome) setenv("HOME", savedHome->c_str(), 1);
    if (savedConfig) setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
}

TEST(UserDefaultsHome, WithNoHomeAtAllDefaultsReadAsEmptyAndAWriteFailsWithOneLogLine) {
    // Running as a user the database lacks means the home folder cannot come from the database
    // either.
    ASSERT_EQ(getpwuid(kUnknownUser), nullptr) << "the test needs a user id that the user database lacks";
    const HomeCase cases[] = {
        {"no HOME", kUnknownUser, {}},
        {"a relative HOME", kUnknownUser, {"HOME=relative", "XDG_CONFIG_HOME=also/relative"}},
    };
    for (const HomeCase& c : cases) {
        const auto lines = probe(c);
        // Five lines are expected: path, read, synchronize, the log count, and the single log
        // line.
        ASSERT_EQ(lines.size(), 5u) << c.what;
        EXPECT_EQ(lines[0], "path none") << c.what;
        EXPECT_EQ(lines[1], "read 0") << c.what;
        EXPECT_EQ(lines[2], "synchronize 0") << c.what;
        EXPECT_EQ(lines[3], "log lines 1") << c.what;
        EXPECT_THAT(lines[4], HasSubstr("no home folder")) << c.what;
    }
}

TEST(UserDefaultsHome, AUserWithoutHomeVariableGetsTheHomeOfTheUserDatabase) {
    const passwd* nobody = getpwuid(65534);
    ASSERT_NE(nobody, nullptr);
    const std::string home = nobody->pw_dir;
    // This probes as user 65534 with no HOME in the environment, so the path must come from that
    // user's entry in the user database.
    const auto lines = probe({"nobody", 65534, {}});
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "path " + home + "/.config/com.example.probe.plist");
}
