// The file manager's operations: what they do on disk, and the error each failure reports.
#include "Foundation/NSFileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder. The helpers turn names relative to that folder into
// absolute paths, so every test touches only its own folder.
class FileManager : public ::testing::Test {
protected:
    std::string at(const std::string& relative) const { return (root / relative).string(); }
    void write(const std::string& relative, const std::string& bytes) const {
        // Binary mode lets bytes such as NUL and CR reach the file unchanged. The temporary stream
        // closes at the end of the statement, so the file is complete before the test goes on.
        std::ofstream(at(relative), std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const { return fileContents(at(relative)); }

    const TemporaryFolder folder;
    // This is bound to the folder's path, so it must stay declared after folder. Members
    // initialize in declaration order, and declaring it earlier would bind it to an unconstructed
    // object.
    const fs::path& root = folder.path();
    const std::shared_ptr<NSFileManager> fm = NSFileManager::defaultManager();
};

TEST_F(FileManager, ExistsForEveryKindOfItem) {
    write("file", "x");
    fs::create_directory(at("folder"));
    fs::create_symlink(at("nowhere"), at("dangling"));
    // The dangling link points at nothing yet counts as existing, so existence is judged on the
    // link entry itself and not on its target.
    for (const char* item : {"file", "folder", "dangling"}) EXPECT_TRUE(fm->fileExistsAtPath(at(item))) << item;
    EXPECT_FALSE(fm->fileExistsAtPath(at("missing")));
    // An empty path names no item and reports false.
    EXPECT_FALSE(fm->fileExistsAtPath(""));
}

TEST_F(FileManager, HomeComesFromHomeWhenItIsAbsolute) {
    const char* saved = std::getenv("HOME");
    const std::string previous = saved ? saved : "";
    ::setenv("HOME", (root.string() + "//").c_str(), 1);
    EXPECT_EQ(fm->homeDirectoryForCurrentUser(), root.string());
    ::setenv("HOME", "relative/home", 1);
    // A relative HOME is not used as given, because the result must still start with a slash.
    EXPECT_EQ(fm->homeDirectoryForCurrentUser().front(), '/');
    ::unsetenv("HOME");
    EXPECT_EQ(fm->homeDirectoryForCurrentUser().front(), '/');
    // HOME is restored only if it was set. If it was unset at the start it stays unset, which
    // matches its starting state.
    if (saved) ::setenv("HOME", previous.c_str(), 1);
}

TEST_F(FileManager, CreatesTheWholeChainAndAcceptsAFolderAlreadyThere) {
    // Three missing levels plus a non-ASCII last name must all be created by one call.
    const std::string deep = at("a/b/c/动态");
    NSErrorPtr error;
    ASSERT_TRUE(fm->createDirectoryAtPath(deep, true, &error));
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(fs::is_directory(deep));
    // A second call on the folder that now exists succeeds because intermediates are requested.
    // The spelling with a trailing slash and a null error pointer must behave the same way.
    EXPECT_TRUE(fm->createDirectoryAtPath(deep, true, &error));
    EXPECT_TRUE(fm->createDirectoryAtPath(at("a/b/c/动态/"), true, nullptr));
}

TEST_F(FileManager, CreationFailuresNameTheFolderAndTheCause) {
    write("plain", "not a folder");
    fs::create_directory(at("there"));
    struct Case {
        const char* what;
        std::string path;
        bool intermediates;
        int64_t code;
        std::string description;
    };
    // Each message names the last component as the folder, and when a file blocks the chain it
    // names that file too, so plain/x/y reports y and plain. Without intermediates an existing
    // folder is an error, unlike in the previous test, and a missing parent gives the no-such-file
    // code.
    const Case cases[] = {
        {"a file in the chain", at("plain/x/y"), true, NSFileWriteFileExistsError,
         "The folder “y” couldn’t be created because “plain” is not a folder."},
        {"a file at the path", at("plain"), true, NSFileWriteFileExistsError,
         "The folder “plain” couldn’t be created because an item with the same name already exists."},
        {"a folder there without intermediates", at("there"), false, NSFileWriteFileExistsError,
         "The folder “there” couldn’t be created because an item with the same name already exists."},
        {"a missing parent without intermediates", at("none/x"), false, NSFileNoSuchFileError,
         "The folder “x” couldn’t be created because it doesn’t exist."},
    };
    for (const auto& c : cases) {
        NSErrorPtr error;
        EXPECT_FALSE(fm->createDirectoryAtPath(c.path, c.intermediates, &error)) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain) << c.what;
        EXPECT_EQ(error->code(), c.code) << c.what;
        EXPECT_EQ(error->localizedDescription(), c.description) << c.what;
    }
    // None of the failed attempts changed the file that blocked them.
    EXPECT_EQ(read("plain"), "not a folder");
    EXPECT_FALSE(fm->createDirectoryAtPath(at("plain/x"), true, nullptr));  // no place for the error
}

TEST_F(FileManager, RemovesAFolderWithEverythingInItButNotWhatALinkPointsTo) {
    fs::create_directories(at("keep"));
    write("keep/precious", "p");
    fs::create_directories(at("gone/inner"));
    write("gone/inner/file", "f");
    // The link inside gone leads to keep. The removal must delete the link itself and must not
    // descend through it.
    fs::create_directory_symlink(at("keep"), at("gone/link"));
    NSErrorPtr error;
    ASSERT_TRUE(fm->removeItemAtPath(at("gone"), &error));
    EXPECT_FALSE(fs::exists(at("gone")));
    // The file behind the link survives, which shows the link was removed as a link.
    EXPECT_EQ(read("keep/precious"), "p");
    write("single", "s");
    EXPECT_TRUE(fm->removeItemAtPath(at("single"), &error));
    EXPECT_FALSE(fs::exists(at("single")));
}

TEST_F(FileManager, RemovingNothingFails) {
    NSErrorPtr error;
    // The message quotes only the last component, not the full path.
    EXPECT_FALSE(fm->removeItemAtPath(at("Qorvi动态水印"), &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
    EXPECT_EQ(error->localizedDescription(), "“Qorvi动态水印” couldn’t be removed because it doesn’t exist.");
    // An empty path fails as well, and a null error pointer is accepted on failure.
    EXPECT_FALSE(fm->removeItemAtPath("", nullptr));
}

TEST_F(FileManager, CopiesAFileByteForByte) {
    // This fills 200 KiB with i * 7 truncated to a char, so i = 37 gives 259, stored as 3. Because
    // 7 is odd, the values cycle through all 256 bytes, NUL included, so any handling that stops
    // at NUL or rewrites line ends would change the copy.
    std::string bytes(200 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    write("source.png", bytes);
    fs::create_directory(at("into"));
    NSErrorPtr error;
    ASSERT_TRUE(fm->copyItemAtPath(at("source.png"), at("into/copy.png"), &error));
    EXPECT_EQ(read("into/copy.png"), bytes);
}

TEST_F(FileManager, CopyFailuresReplaceNothing) {
    write("source.png", "new");
    fs::create_directory(at("into"));
    write("into/taken.png", "old");
    fs::create_symlink(at("into/elsewhere.png"), at("into/dangling.png"));
    fs::create_directory(at("folder"));
    struct Case {
        const char* what;
        std::string source, destination;
        int64_t code;
        std::string description;
    };
    // Destination failures name the destination's parent folder (into, absent), while source
    // failures name only the source. A dangling link at the destination counts as taken, as it
    // does in fileExistsAtPath.
    const Case cases[] = {
        {"destination taken", at("source.png"), at("into/taken.png"), NSFileWriteFileExistsError,
         "“source.png” couldn’t be copied to “into” because an item with the same name already exists."},
        {"destination is a dangling link", at("source.png"), at("into/dangling.png"), NSFileWriteFileExistsError,
         "“source.png” couldn’t be copied to “into” because an item with the same name already exists."},
        {"destination folder missing", at("source.png"), at("absent/copy.png"), NSFileNoSuchFileError,
         "“source.png” couldn’t be copied to “absent” because that folder doesn’t exist."},
        {"source missing", at("missing.png"), at("into/copy.png"), NSFileReadNoSuchFileError,
         "The file “missing.png” couldn’t be opened because it doesn’t exist."},
        {"source is a folder", at("folder"), at("into/copy"), NSFileReadUnknownError,
         "“folder” couldn’t be copied because it is not a file."},
    };
    for (const auto& c : cases) {
        NSErrorPtr error;
        EXPECT_FALSE(fm->copyItemAtPath(c.source, c.destination, &error)) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->code(), c.code) << c.what;
        EXPECT_EQ(error->localizedDescription(), c.description) << c.what;
    }
    EXPECT_EQ(read("into/taken.png"), "old");
    // The dangling link was not followed, because its target still does not exist.
    EXPECT_FALSE(fs::exists(at("into/elsewhere.png")));
    // Neither the missing-source case nor the folder-source case left a partial destination
    // behind.
    EXPECT_FALSE(fs::exists(at("into/copy.png")));
    EXPECT_FALSE(fs::exists(at("into/copy")));
}

TEST_F(FileManager, AFailedCopyPrintsItsDomainCodeAndDescription) {
    write("a.png", "a");
    write("b.png", "b");
    NSErrorPtr error;
    ASSERT_FALSE(fm->copyItemAtPath(at("a.png"), at("b.png"), &error));
    // b.png lies directly in the temporary root, so the folder named in the message is the root's
    // own last component. description() puts the domain, the numeric code and the quoted localized
    // description on one line.
    const std::string folder = root.filename().string();
    EXPECT_EQ(error->description(), "Error Domain=NSCocoaErrorDomain Code=516 \"“a.png” couldn’t be copied to “" + folder +
                                        "” because an item with the same name already exists.\"");
}

}  // namespace
