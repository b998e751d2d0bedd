// The bridge's colour read-outs with one bridge per thread: each thread's arrays are its own, so a
// read-out always shows the thread's own bridge, whatever the other threads read meanwhile.
#include "TestCellBridge.h"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(TestCellBridgeConcurrent, ColourReadOutsArePerThread) {
    constexpr int kThreads = 4;
    constexpr int kReads = 2000;
    std::vector<std::unique_ptr<TestCellBridge>> bridges;
    for (int i = 0; i < kThreads; ++i) {
        bridges.push_back(std::make_unique<TestCellBridge>());
        const double c = i / 4.0;  // a channel value of its own per bridge
        bridges.back()->setColor(c, 1 - c, c, 1);
        bridges.back()->setStrokeColor(1 - c, c, 1 - c, 0.5);
    }
    std::latch start(kThreads);
    std::vector<int> foreign(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            TestCellBridge& bridge = *bridges[i];
            const double* fill = bridge.getRGBAColor();
            const std::array<double, 4> ownFill{fill[0], fill[1], fill[2], fill[3]};
            const double* stroke = bridge.getStrokeColorRGBA();
            const std::array<double, 4> ownStroke{stroke[0], stroke[1], stroke[2], stroke[3]};
            start.arrive_and_wait();
            for (int n = 0; n < kReads; ++n) {
                const double* f = bridge.getRGBAColor();
                const double* s = bridge.getStrokeColorRGBA();
                for (int k = 0; k < 4; ++k)
                    if (f[k] != ownFill[k] || s[k] != ownStroke[k]) ++foreign[i];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(foreign[i], 0) << "thread " << i;
}

// A thread's array is not another thread's (bridges on one thread share that thread's array:
// TestCellBridge.ColourReadOutsAreSharedByAllBridges).
TEST(TestCellBridgeConcurrent, ThreadsHaveArraysOfTheirOwn) {
    TestCellBridge red, blue;
    red.setColor(1, 0, 0, 1);
    blue.setColor(0, 0, 1, 1);
    const double* first = blue.getRGBAColor();
    const double* elsewhere = nullptr;
    std::thread([&] { elsewhere = red.getRGBAColor(); }).join();
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(first[2], 1.0) << "another thread's read-out changed this thread's array";
}

}  // namespace
