#include "Foundation/StandardOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using ::testing::ElementsAre;

TEST(StandardOutput, LinesGoOutWholeWithTheirLineFeed) {
    StandardOutputSink sink;
    ::testing::internal::CaptureStdout();
    writeLineToStandardOutput("检测更新");
    writeLineToStandardOutput("");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "检测更新\n\n");
    EXPECT_THAT(sink.lines(), ElementsAre("检测更新", ""));
}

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
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << line;
    }
    EXPECT_EQ(count, kThreads * kLines);
}
