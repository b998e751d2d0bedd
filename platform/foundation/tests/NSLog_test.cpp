#include "Foundation/NSLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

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
