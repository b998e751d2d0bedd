// Whole runs of the service program on sessions that must be refused before the first frame
// (exit status 2, one line naming the file or field, nothing written or removed), and on the
// output folder's frames: marked as this program's, replaced by the next run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "ServiceProgramFixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Adds nothing to ServiceProgramFixture; it only gives these tests their own suite name.
class ServiceProgramSession : public ServiceProgramFixture {};

// The texts the render reports on standard output, one a frame.
std::vector<std::string> textsOf(const std::string& out) {
    std::vector<std::string> texts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 7 && line.substr(line.size() - 7) == " 内容") texts.push_back(line.substr(0, line.size() - 7));
    return texts;
}

TEST_F(ServiceProgramSession, SessionsThatCannotPlayAreRefusedBeforeTheFirstFrame) {
    folder.write("big/a.png", "");
    writePng(folder.path() / "big" / "a.png", RgbaImage{8, 6, std::vector<uint8_t>(192, 255)});
    // The file ends one byte past pngFileLimit(8, 6), which the third case's message gives as
    // 16777600 bytes. A valid picture is refused for its size alone.
    fs::resize_file(folder.path() / "big" / "a.png", pngFileLimit(8, 6) + 1);
    const struct {
        const char* name;
        std::string session;
        std::string message;
    } cases[] = {
        {"a frame index beyond 32 bits", R"({"fps": 0.001, "frames": 100000, "width": 1, "height": 1})",
         "fps: is too small for 100000 frames"},
        {"keyframes for the text", R"({"frames": 3, "width": 8, "height": 6, "parameters": {"900": {"0": "AAA", "2": "BBB"}}})",
         "parameters.900: parameter 900 takes no keyframes"},
        {"a source file larger than its picture may take",
         R"({"frames": 1, "width": 8, "height": 6, "source": {"png": "big"}})",
         "source.png: " + (folder.path() / "big" / "a.png").string() + " is 16777601 bytes, more than the 16777600"},
    };
    // Each case must exit with status 2 and give exactly one line containing its message. None of
    // these sessions names an output, and out/frames must stay without frames.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun result = run(c.session);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(framesIn("out/frames").empty());
    }
}

TEST_F(ServiceProgramSession, ASessionFileIsReadUpTo64MiB) {
    const std::string limit = "is larger than the limit of 64 MiB (67108864 bytes) for a session file";
    const std::string big = folder.write("big.json", "{");
    // (64 << 20) + 1 = 67108865 bytes, one past the 67108864 in the message. /dev/zero never ends,
    // so it is refused only by counting bytes as they are read.
    fs::resize_file(big, (int64_t(64) << 20) + 1);
    for (const std::string& file : {big, std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        const ProgramRun result = runOn(file);
        EXPECT_EQ(result.status, 2);
        // The file name appears twice: once after "session" and again at the start of the reader's
        // own message.
        EXPECT_EQ(result.err, "session " + file + ": " + file + ": " + limit + "\n");
    }
}

TEST_F(ServiceProgramSession, TheTextSetByAnEventShowsFromThatFrameOn) {
    const ProgramRun result = run(R"({"width": 32, "height": 24, "frames": 4, "output": "frames",
        "parameters": {"900": "AAA"}, "events": [{"frame": 2, "set": {"900": "BBB"}}]})");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(textsOf(result.out), (std::vector<std::string>{"AAA", "AAA", "BBB", "BBB"}));
    // The event changes the text from frame 2, so frames 1 and 2 must also differ in pixels, not
    // only in the reported text.
    EXPECT_NE(frame(1).pixels, frame(2).pixels);
}

TEST_F(ServiceProgramSession, TheFramesAreThisProgramsAndOnlyTheyAreReplaced) {
    const std::string session = R"({"width": 16, "height": 12, "frames": 3, "output": "frames"})";
    ASSERT_EQ(run(session).status, 0);
    // The mark checked here is what later runs rely on to tell their own frames from other files.
    for (const auto& name : framesIn("frames")) EXPECT_TRUE(writtenByThisProgram(folder.path() / "frames" / name)) << name;
    // A run over its own frames replaces them.
    fs::remove(folder.path() / "frames" / "00002.png");
    // With 00002.png already gone, the two-frame run over the first run's frames must succeed and
    // leave exactly its two frames.
    ASSERT_EQ(run(R"({"width": 16, "height": 12, "frames": 2, "output": "frames"})").status, 0);
    EXPECT_EQ(framesIn("frames"), (std::vector<std::string>{"00000.png", "00001.png"}));

    // A frame-named file of someone else's (here a text file) is refused, naming it; nothing goes.
    folder.write("frames/00005.png", "my notes");
    // The same three-frame session is now refused because of 00005.png. The checks below show the
    // old frames and the foreign file's bytes are untouched.
    const ProgramRun refused = run(session);
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("output: " + (folder.path() / "frames" / "00005.png").string() +
                                       " is not a frame of this program"));
    EXPECT_THAT(refused.err, HasSubstr("remove it"));
    EXPECT_EQ(framesIn("frames"), (std::vector<std::string>{"00000.png", "00001.png", "00005.png"}));
    EXPECT_EQ(fileContents(folder.path() / "frames" / "00005.png"), "my notes");
}

TEST_F(ServiceProgramSession, ASourceFolderOfLinksIntoTheOutputFolderIsRefusedBeforeAnythingGoes) {
    // The user's pictures lie in the output folder; the source folder links to them.
    fs::create_directories(folder.path() / "frames");
    writePng(folder.path() / "frames" / "00000.png", RgbaImage{8, 6, std::vector<uint8_t>(192, 200)});
    fs::create_directories(folder.path() / "in");
    // The link's name looks like a frame, but it points at the frame already in the output folder.
    // Only resolving the link shows that source and output overlap.
    fs::create_symlink(folder.path() / "frames" / "00000.png", folder.path() / "in" / "00000.png");
    const ProgramRun result =
        run(R"({"width": 8, "height": 6, "frames": 2, "source": {"png": "in"}, "output": "frames"})");
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("output: must not be the source folder"));
    // The refusal comes before any frame is written, so the folder holds only the original picture
    // with its value 200.
    EXPECT_EQ(framesIn("frames"), std::vector<std::string>{"00000.png"});
    EXPECT_EQ(frame(0).pixels, std::vector<uint8_t>(192, 200));
}

}  // namespace
