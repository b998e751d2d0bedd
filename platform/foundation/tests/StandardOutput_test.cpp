/*
 * Tests the process's standard output and standard error writers, capturing each stream with gtest
 * and comparing it byte for byte. writeLineToStandardOutput writes whole escaped lines and copies
 * them into a StandardOutputSink. Standard error carries a status line, drawn as a carriage
 * return, the text and an erase to the end of the line. writeToStandardError erases that line
 * before other text and draws it again afterwards. The StatusLine fixture clears the status line
 * around each test because it is state shared by the whole process.
 */
#include "Foundation/StandardOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using ::testing::ElementsAre;

TEST(StandardOutput, LinesGoOutWholeWithTheirLineFeed) {
    // The sink records each line without its line feed; an empty line still produces a line feed
    // on the stream.
    StandardOutputSink sink;
    ::testing::internal::CaptureStdout();
    writeLineToStandardOutput("检测更新");
    writeLineToStandardOutput("");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "检测更新\n\n");
    EXPECT_THAT(sink.lines(), ElementsAre("检测更新", ""));
}

// Four threads each write 200 lines made of 100 copies of one letter; any interleaving would show
// up as a line of the wrong length or a line of mixed letters.
TEST(StandardOutputConcurrent, LinesOfThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string line(100, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) writeLineToStandardOutput(line);
        });
    }
    for (auto& thread : threads) thread.join();
    std::istringstream out(::testing::internal::GetCapturedStdout());
    int count = 0;
    for (std::string line; std::getline(out, line); ++count) {
        ASSERT_EQ(line.size(), 100u);
        // find_first_not_of the first character gives npos only when every character in the line
        // is the same.
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << line;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST(StandardOutput, ALineStaysOneLineWhateverItCarries) {
    StandardOutputSink sink;
    const std::string line = "内容\n\x1b[2J\tx\xe2\x80\xae\\";
    ::testing::internal::CaptureStdout();
    writeLineToStandardOutput(line);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "内容\\x0a\\x1b[2J\\x09x\\u202e\\\n");
    // The sink keeps what the component said, for the component's own tests.
    EXPECT_THAT(sink.lines(), ElementsAre(line));
}

namespace {

// Standard error's status line, cleared before and after each test: it is the process's own.
class StatusLine : public ::testing::Test {
protected:
    StatusLine() { clearStandardErrorStatusLine(); }
    ~StatusLine() override { clearStandardErrorStatusLine(); }

    // The drawing starts at column 0 and erases the rest of the line, so a shorter text leaves
    // nothing of a longer one behind.
    static std::string draw(const std::string& text) { return "\r" + text + "\x1b[K"; }
    // The erase leaves the cursor at the start of an empty terminal line, ready for other text.
    static constexpr const char* kErase = "\r\x1b[K";
};

class StatusLineConcurrent : public StatusLine {};

}  // namespace

TEST_F(StatusLine, OtherTextOnStandardErrorErasesItFirstAndDrawsItAgainAfter) {
    struct Step {
        enum { Set, Clear, Write } kind;
        std::string text;
    };
    // Each case is a series of set, clear or write steps together with the exact bytes they must
    // produce.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string written;
    };
    // An open line (text without a line feed) keeps the status line erased until a line feed ends
    // it. A status line set while a line is open is written after a line feed, so it starts below
    // that line.
    const Case cases[] = {
        {"no status line: text as it is", {{Step::Write, "alert 0: 完成\n"}}, "alert 0: 完成\n"},
        {"updated in place",
         {{Step::Set, "1/9 frames"}, {Step::Set, "2/9 frames"}},
         draw("1/9 frames") + draw("2/9 frames")},
        {"a whole line goes above it",
         {{Step::Set, "3/9 frames"}, {Step::Write, "alert 0: 检测到新版本\n  1. 去更新\n"}},
         draw("3/9 frames") + kErase + "alert 0: 检测到新版本\n  1. 去更新\n" + draw("3/9 frames")},
        {"cleared: nothing drawn again",
         {{Step::Set, "3/9 frames"}, {Step::Clear, ""}, {Step::Write, "9/9 frames\n"}},
         draw("3/9 frames") + kErase + "9/9 frames\n"},
        {"an open line keeps the terminal line until it ends",
         {{Step::Set, "4/9 frames"}, {Step::Write, "answer: "}, {Step::Write, "yes\n"}},
         draw("4/9 frames") + kErase + "answer: " + "yes\n" + draw("4/9 frames")},
        {"a new status line after an open line starts below it",
         {{Step::Write, "answer: "}, {Step::Set, "5/9 frames"}, {Step::Write, "x\n"}},
         "answer: \n" + draw("5/9 frames") + kErase + "x\n" + draw("5/9 frames")},
    };
    for (const Case& c : cases) {
        clearStandardErrorStatusLine();
        // Each case starts with no status line and at the start of a line, written before
        // capturing begins, so whatever the previous case left does not enter the expected bytes.
        writeToStandardError("\n");  // every case starts at the start of a line
        ::testing::internal::CaptureStderr();
        for (const Step& step : c.steps) {
            if (step.kind == Step::Set) setStandardErrorStatusLine(step.text);
            if (step.kind == Step::Clear) clearStandardErrorStatusLine();
            if (step.kind == Step::Write) writeToStandardError(step.text);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written) << c.what;
    }
}

// Pauses nest: the status line stays erased across every write inside them and is drawn again only
// when the outermost pause ends.
TEST_F(StatusLine, APauseKeepsItErasedUntilTheLastPauseEnds) {
    writeToStandardError("\n");
    ::testing::internal::CaptureStderr();
    setStandardErrorStatusLine("1/9 frames");
    {
        const StandardErrorStatusLinePause question;
        writeToStandardError("alert 0: 检测到新版本\n");
        // A set during a pause only records the new text; "2/9 frames" is first drawn when the
        // outer pause ends.
        setStandardErrorStatusLine("2/9 frames");
        {
            const StandardErrorStatusLinePause another;
            writeToStandardError("hint\n");
        }
        writeToStandardError("answer?\n");
    }
    writeToStandardError("检测更新\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), draw("1/9 frames") + kErase + "alert 0: 检测到新版本\n" +
                                                            "hint\n" + "answer?\n" + draw("2/9 frames") + kErase +
                                                            "检测更新\n" + draw("2/9 frames"));
}

TEST_F(StatusLineConcurrent, LinesOfOtherThreadsNeverShareTheStatusLinesTerminalLine) {
    constexpr int kThreads = 3;
    constexpr int kLines = 200;
    writeToStandardError("\n");
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    threads.emplace_back([] {
        for (int i = 0; i < kLines; ++i) setStandardErrorStatusLine(std::to_string(i) + "/200 frames");
    });
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) writeToStandardError("line " + std::to_string(t) + "\n");
        });
    }
    for (auto& thread : threads) thread.join();
    clearStandardErrorStatusLine();
    const std::string written = ::testing::internal::GetCapturedStderr();

    // Every line starts at the start of a terminal line: after a line feed or after the erasing
    // of the status line, never after a drawn status line.
    int lines = 0;
    // For each "line " found, the 4 bytes before it are compared with the erase sequence.
    for (size_t at = written.find("line "); at != std::string::npos; at = written.find("line ", at + 1), ++lines) {
        const bool afterLineFeed = at == 0 || written[at - 1] == '\n';
        const bool afterErase = at >= 4 && written.compare(at - 4, 4, "\r\x1b[K") == 0;
        ASSERT_TRUE(afterLineFeed || afterErase) << written.substr(at > 40 ? at - 40 : 0, 60);
        // "line N" is 6 bytes for a one-digit thread number, so the byte at offset 6 must be the
        // line feed; anything else means a line was cut in two.
        ASSERT_LT(at + 6, written.size());
        EXPECT_EQ(written[at + 6], '\n') << "a line cut in two";
    }
    EXPECT_EQ(lines, kThreads * kLines);
}
