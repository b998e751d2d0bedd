// makeFunc as the very first use of the motion-function registry in a process, on several threads
// at once and beside threads that make tracks: a built-in name never gives the 0.5 of an unknown
// one. Nothing in this program may touch the registry before the test runs.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "AnimationTrack.h"

namespace {

TEST(MakeFuncFirstUseConcurrent, BuiltInNamesFindTheirMotions) {
    ASSERT_FALSE(ISINITRegisterFunc);
    ASSERT_TRUE(g_funcRegistry.empty());

    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<double> first(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            if (i % 4 == 3) const AnimationTrack track;  // a registration racing with the makeFunc calls
            // "linearLoop" starts at 1 and "sinLoop" at 0; only an unknown name gives 0.5.
            first[i] = makeFunc(i % 2 ? "linearLoop" : "sinLoop", nullptr)(0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(first[i], i % 2 ? 1.0 : 0.0) << "thread " << i;
    EXPECT_EQ(g_funcRegistry.size(), 9u);
    EXPECT_EQ(g_funcOrder.size(), 9u);
}

}  // namespace
