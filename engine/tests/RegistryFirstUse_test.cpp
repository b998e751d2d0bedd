// The motion-function registry on its first use in a process, reached from several threads at
// once. Nothing in this program may make a track before the test runs, so it holds one test only.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "AnimationTrack.h"
#include "LibQorvilineWatermark.h"

namespace {

const std::vector<std::string> kMotionNames = {"randomDrift", "blinkAndDrift", "sinLoop",
                                               "randX",       "linearOnce",    "linearLoop",
                                               "elasticLoop", "bounceLoop",    "easeOutExpoLoop"};

TEST(RegistryFirstUse, ConcurrentFirstCallsAllSeeTheNineMotions) {
    ASSERT_FALSE(ISINITRegisterFunc);
    ASSERT_TRUE(g_funcRegistry.empty());
    ASSERT_TRUE(g_funcOrder.empty());

    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::vector<std::string>> listed(kThreads);
    std::vector<double> firstLinearLoopValue(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Half ask for the list, half make a track first, as the engine does.
            if (i % 2 == 0) {
                listed[i] = LibQorvilineWatermark::getAvailableAnimationFunctions();
            } else {
                const AnimationTrack track;
                listed[i] = g_funcOrder;
            }
            firstLinearLoopValue[i] = makeFunc("linearLoop", nullptr)(0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(listed[i], kMotionNames) << "thread " << i;
        EXPECT_EQ(firstLinearLoopValue[i], 1.0) << "thread " << i << " got the 0.5 of an unknown name";
    }
    EXPECT_EQ(g_funcRegistry.size(), 9u);
    EXPECT_TRUE(ISINITRegisterFunc);
}

}  // namespace
