/*
 * Tests the public dispatch calls against the shared scheduler of the process. They cover group
 * members running side by side on workers, group timeouts, the main run loop waiting for work that
 * other queues post, how long captures stay alive, `dispatch_after` ordering under fast-forward,
 * and draining only due work. Each test relies on the previous one having left the scheduler idle.
 */
#include "Dispatch/Dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using ::testing::ElementsAre;

namespace {

constexpr int64_t kMillisecond = NSEC_PER_SEC / 1000;

// Watches its own destruction, so that a test can see how long a work item keeps it alive.
struct Witness {
    // Holds only a reference, so the flag must outlive the witness.
    explicit Witness(std::atomic<bool>& gone) : gone(gone) {}
    ~Witness() { gone = true; }
    std::atomic<bool>& gone;
};

// Threads are at work in these too: the suite name lets them run under ThreadSanitizer.
class DispatchConcurrentFastForward : public ::testing::Test {
protected:
    // Fast-forward is a setting of the shared scheduler, so the destructor turns it off again and
    // later tests wait in real time.
    DispatchConcurrentFastForward() { dispatch_main_set_fast_forward(true); }
    ~DispatchConcurrentFastForward() override { dispatch_main_set_fast_forward(false); }
};

}  // namespace

// Each item blocks until both have arrived. If the items ran one after the other, the first would
// never finish and the 10 s wait would return false.
TEST(DispatchConcurrent, GroupMembersRunOnWorkersAtTheSameTime) {
    const auto queue = dispatch_queue_create("test.concurrent", DISPATCH_QUEUE_CONCURRENT);
    EXPECT_EQ(dispatch_queue_get_label(queue), "test.concurrent");
    const auto group = dispatch_group_create();
    // Two items that each wait for the other: they finish only when they run at once.
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> offMain{0};
    for (int i = 0; i < 2; ++i) {
        dispatch_group_async(group, queue, [&] {
            if (!dispatch_is_main_thread()) ++offMain;
            std::unique_lock guard(lock);
            ++arrived;
            changed.notify_all();
            changed.wait(guard, [&] { return arrived == 2; });
        });
    }
    EXPECT_TRUE(dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, 10 * NSEC_PER_SEC)));
    EXPECT_EQ(offMain, 2);
}

// The member spins until released and is counted until it ends, so the 20 ms wait must return
// false; the wait without a deadline then sees the count reach zero.
TEST(DispatchConcurrent, GroupWaitTimesOutWhileAMemberRuns) {
    const auto queue = dispatch_queue_create("test.slow", DISPATCH_QUEUE_CONCURRENT);
    const auto group = dispatch_group_create();
    std::atomic<bool> release{false};
    dispatch_group_async(group, queue, [&] {
        while (!release) std::this_thread::yield();
    });
    EXPECT_FALSE(dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, 20 * kMillisecond)));
    release = true;
    EXPECT_TRUE(dispatch_group_wait(group, DISPATCH_TIME_FOREVER));
}

TEST(DispatchConcurrent, MainQueueRunsPostedWorkOnTheMainThreadUntilIdle) {
    const auto queue = dispatch_queue_create("test.poster", DISPATCH_QUEUE_CONCURRENT);
    std::vector<std::string> order;  // touched only on the main thread
    std::atomic<bool> mainThread{true};
    // The sleeps of 0, 5 and 10 ms spread out the posts. `dispatch_main_run_until_idle` cannot
    // return early, because each concurrent item stays counted until its main-queue post has been
    // queued.
    for (int i = 0; i < 3; ++i) {
        dispatch_async(queue, [&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * i));
            dispatch_async(dispatch_get_main_queue(), [&, i] {
                if (!dispatch_is_main_thread()) mainThread = false;
                order.push_back("item" + std::to_string(i));
            });
        });
    }
    dispatch_main_run_until_idle();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_TRUE(mainThread);
}

// Once the scope ends, the delayed item holds the only reference and passes a copy to a main-queue
// item. The scheduler destroys each block before counting it done, so `gone` is already true when
// the run loop returns.
TEST(DispatchConcurrent, WorkItemKeepsItsCapturesAliveUntilItHasRun) {
    std::atomic<bool> gone{false};
    std::atomic<bool> sawAlive{false};
    {
        auto witness = std::make_shared<Witness>(gone);
        const auto queue = dispatch_queue_create("test.keep", DISPATCH_QUEUE_CONCURRENT);
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 20 * kMillisecond), queue, [witness, &sawAlive, &gone] {
            sawAlive = !gone;
            dispatch_async(dispatch_get_main_queue(), [witness] {});
        });
    }
    EXPECT_FALSE(gone);
    dispatch_main_run_until_idle();
    EXPECT_TRUE(sawAlive);
    EXPECT_TRUE(gone);
}

// The "now" item runs first because undated main items get the minimum due time. The 2 s item runs
// before the 3 s one although it was submitted later, because the queue orders by deadline and
// then by submission. Fast-forward moves the clock to each deadline instead of sleeping, so the
// recorded times reach 2 s and 3 s.
TEST_F(DispatchConcurrentFastForward, AfterRunsAtItsDeadlineInDeadlineOrder) {
    std::vector<std::string> order;
    std::vector<dispatch_time_t> ranAt;
    const auto start = dispatch_now();
    const auto main = dispatch_get_main_queue();
    dispatch_after(start + std::chrono::seconds(3), main, [&] {
        order.push_back("3s");
        ranAt.push_back(dispatch_now());
    });
    dispatch_after(start + std::chrono::seconds(2), main, [&] {
        order.push_back("2s");
        ranAt.push_back(dispatch_now());
    });
    dispatch_async(main, [&] { order.push_back("now"); });
    dispatch_main_run_until_idle();
    EXPECT_THAT(order, ElementsAre("now", "2s", "3s"));
    ASSERT_EQ(ranAt.size(), 2u);
    EXPECT_GE(ranAt[0], start + std::chrono::seconds(2));
    EXPECT_GE(ranAt[1], start + std::chrono::seconds(3));
}

// The delayed item of the concurrent queue counts as outstanding, so the run loop keeps waiting
// and, with fast-forward on, advances the clock 5 s to its deadline.
TEST_F(DispatchConcurrentFastForward, RunLoopWaitsForDelayedWorkOfOtherQueues) {
    const auto queue = dispatch_queue_create("test.delayed", DISPATCH_QUEUE_CONCURRENT);
    bool ran = false;
    const auto start = dispatch_now();
    dispatch_after(start + std::chrono::seconds(5), queue, [&] {
        dispatch_async(dispatch_get_main_queue(), [&] { ran = true; });
    });
    dispatch_main_run_until_idle();
    EXPECT_TRUE(ran);
    EXPECT_GE(dispatch_now(), start + std::chrono::seconds(5));
}

// Runs without fast-forward, so the 30 ms item really waits. `dispatch_main_drain` runs only the
// two due items (`ran` = 2), and `dispatch_main_run_until_idle` then waits for the dated one: 2 +
// 10 = 12.
TEST(Dispatch, IdleRunLoopReturnsAtOnceAndDrainRunsOnlyDueWork) {
    dispatch_main_run_until_idle();
    EXPECT_EQ(dispatch_main_drain(), 0u);
    int ran = 0;
    dispatch_async(dispatch_get_main_queue(), [&] { ++ran; });
    dispatch_async(dispatch_get_main_queue(), [&] { ++ran; });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 30 * kMillisecond), dispatch_get_main_queue(), [&] { ran += 10; });
    EXPECT_EQ(dispatch_main_drain(), 2u);
    EXPECT_EQ(ran, 2);
    dispatch_main_run_until_idle();
    EXPECT_EQ(ran, 12);
}
