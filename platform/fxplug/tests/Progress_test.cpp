#include "FxHost/Progress.h"

#include "Foundation/NSLog.h"
#include "Foundation/StandardOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <regex>
#include <thread>

namespace {

// "<program>[<pid>] " as this process's log lines start on standard error, as a pattern.
std::string logPrefix() {
    return std::string(program_invocation_short_name) + "\\[" + std::to_string(getpid()) + "\\] ";
}

// A progress on a terminal that has drawn its line once: a terminal gets at most ten updates a
// second, so the first frame is done after that interval.
void drawOnce(Progress& progress) {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    progress.frameDone();
}

const std::string kErase = "\r\x1b[K";

}  // namespace

TEST(Progress, OnATerminalTheLineStaysBelowLogLinesAndIsReplacedByTheClosingLine) {
    writeToStandardError("\n");
    ::testing::internal::CaptureStderr();
    {
        Progress progress(9, true);
        drawOnce(progress);
        NSLog("无法创建字体，名称可能无效: X");
        progress.finish();
        writeToStandardError("after\n");
    }
    const std::string written = ::testing::internal::GetCapturedStderr();
    const std::string drawn = "\r1/9 frames, [0-9.]+ fps\x1b\\[K";
    const std::regex expected(drawn + "\r\x1b\\[K" + logPrefix() + "无法创建字体，名称可能无效: X\n" + drawn +
                              "\r\x1b\\[K1/9 frames, [0-9.]+ fps\nafter\n");
    EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

TEST(Progress, ALineThatWasNotFinishedIsErasedWhenTheProgressEnds) {
    writeToStandardError("\n");
    ::testing::internal::CaptureStderr();
    {
        Progress progress(9, true);
        drawOnce(progress);
    }
    writeToStandardError("frame 1: failed\n");
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(written, std::regex("\r1/9 frames, [0-9.]+ fps\x1b\\[K\r\x1b\\[Kframe 1: failed\n")))
        << written;
}

TEST(Progress, ElsewhereOnlyTheClosingLineIsWritten) {
    ::testing::internal::CaptureStderr();
    {
        Progress progress(2, false);
        drawOnce(progress);
        progress.frameDone();
        NSLog("x");
        progress.finish();
    }
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(written, std::regex(logPrefix() + "x\n2/2 frames, [0-9.]+ fps\n"))) << written;
}
