// The output folder's preparation: this program's frames (known by their "Software" text) and
// its writer's leftovers are replaced; anything else, frame-named or not, is refused before
// anything is removed; a folder that cannot be written or where the source pictures lie (links
// resolved) is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <algorithm>

#include "../../foundation/tests/TemporaryFolder.h"
#include "../src/OutputFolder.h"
#include "FxHost/PngImage.h"
#include "PngFixtures.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class OutputFolder : public ::testing::Test {
protected:
    TemporaryFolder folder;
    Session session;

    // The output folder is not created here, so a test can check that preparation makes it.
    void SetUp() override { session.output = folder.path() / "out"; }

    void writeFrame(const std::string& name) const {
        // Frames written this way count as this program's: the first test expects them to be
        // removed.
        writePng(session.output / name, RgbaImage{1, 1, {1, 2, 3, 255}});
    }
    std::vector<std::string> namesIn(const fs::path& path) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The error of preparing the folder, or "" when it is ready.
    std::string prepare() const {
        try {
            // Errors other than SessionError are not caught and fail the test.
            prepareOutput(session);
        } catch (const SessionError& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(OutputFolder, ThisProgramsFramesAndLeftoversAreReplaced) {
    fs::create_directories(session.output);
    writeFrame("00000.png");
    writeFrame("00001.png");
    writeFrame("123456.png");
    // The copy is a complete frame under a leftover's name, while the empty one stands for a write
    // that had not started.
    fs::copy_file(session.output / "00001.png", session.output / "00002.png.partial");
    folder.write("out/00003.png.partial", "");  // the writer stopped before its first bytes
    EXPECT_EQ(prepare(), "");
    // Every frame and leftover is removed, including the six-digit name.
    EXPECT_TRUE(namesIn(session.output).empty());
    // A missing folder is made.
    session.output = folder.path() / "new" / "frames";
    EXPECT_EQ(prepare(), "");
    EXPECT_TRUE(fs::is_directory(session.output));
}

TEST_F(OutputFolder, AnythingElseIsRefusedNamingItAndNothingIsRemoved) {
    using namespace png_fixture;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* message;
    } cases[] = {
        {"a text file named like a frame", [](const fs::path& p) { std::ofstream(p / "00004.png") << "notes"; },
         "00004.png is not a frame of this program"},
        {"an earlier build's frame, without the text",
         [](const fs::path& p) { std::ofstream(p / "00004.png", std::ios::binary) << file(2, 2); },
         "00004.png is not a frame of this program (it has no \"Software\" text naming QorviWatermark_XPC_Service; "
         "frames of earlier builds lack it too): remove it, or choose another folder"},
        {"the text after the image data",
         [](const fs::path& p) {
             // The Software text is present but follows the image data, and a frame with it there
             // is not accepted.
             std::ofstream(p / "00004.png", std::ios::binary) << file(2, 2, "", 0, softwareText("QorviWatermark_XPC_Service"));
         },
         "00004.png is not a frame of this program"},
        {"a leftover that is not this program's", [](const fs::path& p) { std::ofstream(p / "00004.png.partial") << "x"; },
         "00004.png.partial is not a frame of this program"},
        {"another file", [](const fs::path& p) { std::ofstream(p / "notes.txt") << "mine"; },
         "holds notes.txt; the frames need a folder of their own"},
        {"a folder named like a frame", [](const fs::path& p) { fs::create_directory(p / "00004.png"); },
         "holds 00004.png; the frames need a folder of their own"},
        {"a link named like a frame, to a frame",
         [](const fs::path& p) { fs::create_symlink(p / "00000.png", p / "00004.png"); },
         "holds 00004.png; the frames need a folder of their own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh folder with one valid frame, so refusing must also spare
        // that frame.
        fs::remove_all(session.output);
        fs::create_directories(session.output);
        writeFrame("00000.png");
        c.make(session.output);
        const auto before = namesIn(session.output);
        const std::string message = prepare();
        EXPECT_THAT(message, HasSubstr(c.message));
        // rfind from position 0 returns 0 only when the message starts with "output: ".
        EXPECT_EQ(message.rfind("output: ", 0), 0u) << message;
        // The listing is compared before and after, so not even the valid frame may be removed
        // when one entry is refused.
        EXPECT_EQ(namesIn(session.output), before);
    }
}

TEST_F(OutputFolder, ASourceFolderOfLinksIntoTheOutputFolderIsTheOutputFolder) {
    fs::create_directories(session.output);
    writeFrame("00000.png");  // the user's pictures: frames of an earlier run, kept as sources
    writeFrame("00001.png");
    fs::create_directories(folder.path() / "in");
    // The source pictures are links to the output's own frames, so clearing the output would
    // destroy the sources.
    for (const char* name : {"00000.png", "00001.png"}) fs::create_symlink(session.output / name, folder.path() / "in" / name);
    session.source.kind = SessionSourceKind::Png;
    session.source.files = {folder.path() / "in" / "00000.png", folder.path() / "in" / "00001.png"};
    EXPECT_THAT(prepare(), HasSubstr("output: must not be the source folder: the source picture " +
                                     (folder.path() / "in" / "00000.png").string()));
    // The refusal leaves both frames in place.
    EXPECT_EQ(namesIn(session.output), (std::vector<std::string>{"00000.png", "00001.png"}));

    // The output folder named through a link to the source folder is refused too.
    session.source.files = {folder.path() / "in2" / "a.png"};
    fs::create_directories(folder.path() / "in2");
    writePng(session.source.files[0], RgbaImage{1, 1, {1, 2, 3, 255}});
    // Here the output path itself is a link to the folder of the source pictures.
    fs::create_directory_symlink(folder.path() / "in2", folder.path() / "out2");
    session.output = folder.path() / "out2";
    EXPECT_THAT(prepare(), HasSubstr("must not be the source folder"));
}

// The folder exists but this user cannot make files in it. The superuser passes every
// permission check, so the preparation runs in a child that is another user.
TEST_F(OutputFolder, AFolderThatCannotBeWrittenIsRefusedBeforeAnythingIsRemoved) {
    fs::create_directories(session.output);
    writeFrame("00000.png");
    // Others may only traverse the parent, which is enough for the child's other user to reach the
    // output folder.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Others may list the output folder but not write to it. A user who is not the superuser also
    // loses the owner's write permission below.
    fs::permissions(session.output, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const bool superuser = geteuid() == 0;
    if (!superuser) fs::permissions(session.output, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EXIT(
        {
            if (superuser && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            try {
                prepareOutput(session);
            } catch (const SessionError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(2);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), "output: cannot write into .*out: Permission denied");
    // The refusal comes before any removal, so the old frame is still there.
    EXPECT_EQ(namesIn(session.output), std::vector<std::string>{"00000.png"});
    // The owner's write permission is restored so the frame inside can be removed afterwards.
    fs::permissions(session.output, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
