/*
 * Checks NSLog's two outputs. A SystemLogSink records, in order and byte for byte, each line
 * logged from any thread while it exists, and nested sinks each see only the lines logged during
 * their own lifetime. Standard error gets each line after a program-and-pid prefix, escaped so
 * that one call gives exactly one output line, with any status line erased before the log line and
 * drawn again after it.
 */
#include "Foundation/NSLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "Foundation/StandardOutput.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NSLog, SinkKeepsLinesInOrderAndByteExact) {
    SystemLogSink sink;
    NSLog("first");
    NSLog(std::string("无法创建字体，名称可能无效: ") + "NoSuchFont");
    NSLog("");
    EXPECT_THAT(sink.lines(), ElementsAre("first", "无法创建字体，名称可能无效: NoSuchFont", ""));
}

TEST(NSLog, SinkSeesOnlyLinesLoggedDuringItsLife) {
    NSLog("before");
    std::vector<std::string> seen;
    {
        SystemLogSink sink;
        NSLog("during");
        seen = sink.lines();
    }
    NSLog("after, with no sink");
    EXPECT_THAT(seen, ElementsAre("during"));
}

TEST(NSLog, EverySinkSeesEveryLine) {
    SystemLogSink outer;
    NSLog("one");
    SystemLogSink inner;
    NSLog("two");
    EXPECT_THAT(outer.lines(), ElementsAre("one", "two"));
    EXPECT_THAT(inner.lines(), ElementsAre("two"));
}

TEST(NSLog, LinesFromOtherThreadsReachTheSink) {
    SystemLogSink sink;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            // Four threads of 50 calls each must give exactly 200 recorded lines, so no line is
            // lost when several threads log at once.
            for (int k = 0; k < 50; ++k) NSLog("x");
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(sink.lines().size(), 200u);
}

TEST(NSLog, NewSinkStartsEmpty) {
    NSLog("earlier");
    SystemLogSink sink;
    EXPECT_THAT(sink.lines(), IsEmpty());
}

namespace {

// "<program>[<pid>] " as this process's log lines start on standard error.
std::string logPrefix() { return std::string(program_invocation_short_name) + "[" + std::to_string(getpid()) + "] "; }

}  // namespace

TEST(NSLog, EachLineAlsoGoesToStandardErrorAsOneEscapedLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"无法创建字体，名称可能无效: NoSuchFont", "无法创建字体，名称可能无效: NoSuchFont"},
        {"Cannot open C:\\dir\x1b\r", "Cannot open C:\\dir\\x1b\\x0d"},
        {"font: \x1b]0;title\x07\nsecond line\u202e", "font: \\x1b]0;title\\x07\\x0asecond line\\u202e"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"", ""},
    };
    for (const auto& [line, shown] : cases) {
        SystemLogSink sink;
        ::testing::internal::CaptureStderr();
        NSLog(line);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), logPrefix() + shown + "\n");
        EXPECT_THAT(sink.lines(), ElementsAre(line));
    }
}

TEST(NSLog, AStatusLineIsErasedBeforeTheLineAndDrawnAgainAfter) {
    // This is written before capture begins, so it stays out of the compared output.
    writeToStandardError("\n");
    ::testing::internal::CaptureStderr();
    setStandardErrorStatusLine("2/9 frames");
    NSLog("Cannot write user defaults");
    clearStandardErrorStatusLine();
    // Each \r, text, \x1b[K sequence draws the status line and clears the rest of the row, and
    // each \r\x1b[K erases it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\r2/9 frames\x1b[K\r\x1b[K" + logPrefix() + "Cannot write user defaults\n\r2/9 frames\x1b[K\r\x1b[K");
}
