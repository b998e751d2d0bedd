// Work when threads cannot be started (a process limit), and the run loop bounded by a deadline:
// work is counted only once a thread can run it, so nothing waits for work that nothing runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "../src/DispatchScheduler.h"
#include "Dispatch/Dispatch.h"

using dispatch_detail::Scheduler;
using ::testing::HasSubstr;

namespace {

constexpr int64_t kMillisecond = NSEC_PER_SEC / 1000;

// Starts the first `granted` threads, then fails as the system does at its process limit.
struct Starter {
    explicit Starter(size_t granted) : granted(granted) {}
    std::thread operator()(std::function<void()> body) {
        if (started >= granted) throw std::system_error(EAGAIN, std::generic_category());
        ++started;
        return std::thread(std::move(body));
    }
    size_t granted;
    std::atomic<size_t> started{0};
};

// What the no-thread reaction saw.
struct Refusals {
    std::mutex lock;
    std::vector<std::string> reasons;
    size_t count() {
        const std::lock_guard guard(lock);
        return reasons.size();
    }
};

// A gate that work items wait at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock guard(lock_);
        opened_.wait(guard, [this] { return open_; });
    }
    void open() {
        const std::lock_guard guard(lock_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A scheduler of the test's own, whose threads the test grants.
struct LimitedScheduler {
    explicit LimitedScheduler(size_t granted)
        : starter(std::make_shared<Starter>(granted)),
          scheduler([s = starter](std::function<void()> body) { return (*s)(std::move(body)); },
                    [r = refusals](const std::system_error& failure) {
                        const std::lock_guard guard(r->lock);
                        r->reasons.push_back(failure.code().message());
                    }) {}
    std::shared_ptr<Starter> starter;
    std::shared_ptr<Refusals> refusals = std::make_shared<Refusals>();
    Scheduler scheduler;
};

TEST(DispatchThreadsConcurrent, WorkThatNoThreadCanRunIsNotCountedAndNothingWaitsForIt) {
    LimitedScheduler limited(0);
    std::atomic<int> ran{0};
    bool accepted = false;
    EXPECT_FALSE(limited.scheduler.submit(false, [&] { ++ran; }, std::nullopt, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);  // a group would not count it
    EXPECT_EQ(limited.refusals->count(), 1u);
    EXPECT_FALSE(limited.scheduler.concurrentWorkPending());
    // The run loop is idle at once: the item was never counted.
    EXPECT_TRUE(limited.scheduler.runMainUntil(DISPATCH_TIME_FOREVER));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(limited.scheduler.workerThreads(), 0u);
    EXPECT_THAT(limited.refusals->reasons.front(), HasSubstr("Resource temporarily unavailable"));
}

TEST(DispatchThreadsConcurrent, DelayedWorkWithoutTimerOrWorkerIsDroppedWhenDueAndTheLoopEnds) {
    LimitedScheduler limited(0);
    limited.scheduler.setFastForward(true);
    std::atomic<int> ran{0};
    EXPECT_TRUE(limited.scheduler.submit(false, [&] { ++ran; }, limited.scheduler.now() + std::chrono::seconds(5)));
    EXPECT_TRUE(limited.scheduler.runMainUntil(DISPATCH_TIME_FOREVER));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(limited.refusals->count(), 1u);
}

TEST(DispatchThreadsConcurrent, TheThreadsThatStartedRunAllWorkAndNeverTheSubmittingThread) {
    // Granted: how many threads the system gives. With one, the timer cannot start (the worker
    // took the thread) and the run loop hands delayed work over in its place.
    for (const size_t granted : {1u, 2u, 3u}) {
        SCOPED_TRACE(granted);
        LimitedScheduler limited(granted);
        Gate gate;
        std::mutex lock;
        std::vector<std::thread::id> ranOn;
        const auto record = [&] {
            gate.wait();
            const std::lock_guard guard(lock);
            ranOn.push_back(std::this_thread::get_id());
        };
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(limited.scheduler.submit(false, record, std::nullopt));
        EXPECT_TRUE(limited.scheduler.submit(false, record, limited.scheduler.now() + std::chrono::milliseconds(1)));
        EXPECT_TRUE(limited.scheduler.concurrentWorkPending());
        gate.open();
        EXPECT_TRUE(limited.scheduler.runMainUntil(DISPATCH_TIME_FOREVER));
        EXPECT_EQ(ranOn.size(), 7u);
        for (const auto id : ranOn) EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(limited.refusals->count(), 0u);
        EXPECT_GE(limited.scheduler.workerThreads(), 1u);
        EXPECT_LE(limited.starter->started, granted);
    }
}

TEST(DispatchThreadsConcurrent, MainQueueWorkNeedsNoThread) {
    LimitedScheduler limited(0);
    int ran = 0;
    bool accepted = false;
    EXPECT_TRUE(limited.scheduler.submit(true, [&] { ++ran; }, std::nullopt, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(limited.scheduler.runMainUntil(DISPATCH_TIME_FOREVER));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(limited.refusals->count(), 0u);
}

TEST(DispatchThreadsDeathTest, WithoutAnyThreadTheProgramSaysSoAndEndsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Scheduler scheduler([](std::function<void()>) -> std::thread {
                throw std::system_error(EAGAIN, std::generic_category());
            });
            scheduler.submit(false, [] {}, std::nullopt);
        },
        ::testing::ExitedWithCode(1), "^cannot start a thread: Resource temporarily unavailable\n$");
}

// The shared scheduler's bounded run loop. Every test leaves it idle.
class DispatchBoundedRunConcurrent : public ::testing::Test {
protected:
    ~DispatchBoundedRunConcurrent() override {
        gate.open();
        dispatch_main_run_until_idle();
        dispatch_main_set_fast_forward(false);
    }
    Gate gate;
    const dispatch_queue_t queue = dispatch_queue_create("test.bounded", DISPATCH_QUEUE_CONCURRENT);
};

TEST_F(DispatchBoundedRunConcurrent, ReturnsTrueOnceIdleBeforeItsDeadline) {
    std::atomic<bool> ran{false};
    dispatch_async(queue, [&] { ran = true; });
    EXPECT_TRUE(dispatch_main_run_until(dispatch_time(DISPATCH_TIME_NOW, 600 * NSEC_PER_SEC)));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dispatch_concurrent_work_pending());
}

TEST_F(DispatchBoundedRunConcurrent, OneDeadlineBoundsTheWaitForAnyNumberOfBlockedItems) {
    // More items than the dispatch runs at once: each further batch would be another full wait
    // if every item were waited for.
    const int items = 2 * int(Scheduler::kMaxWorkers) + 2;
    std::atomic<int> finished{0};
    for (int i = 0; i < items; ++i)
        dispatch_async(queue, [&] {
            gate.wait();
            ++finished;
        });
    EXPECT_TRUE(dispatch_concurrent_work_pending());
    EXPECT_FALSE(dispatch_main_run_until(dispatch_time(DISPATCH_TIME_NOW, 20 * kMillisecond)));
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(dispatch_concurrent_work_pending());
    gate.open();
    dispatch_main_run_until_idle();
    EXPECT_EQ(finished, items);
}

TEST_F(DispatchBoundedRunConcurrent, MainQueueWorkQueuedByTheDeadlineStillRunsInTimeOrder) {
    dispatch_main_set_fast_forward(true);
    dispatch_async(queue, [&] { gate.wait(); });  // a check that does not answer
    std::vector<std::string> order;
    const auto start = dispatch_now();
    dispatch_after(start + std::chrono::seconds(3), dispatch_get_main_queue(), [&] { order.push_back("3 s"); });
    dispatch_after(start + std::chrono::seconds(2), dispatch_get_main_queue(), [&] { order.push_back("2 s"); });
    EXPECT_FALSE(dispatch_main_run_until(start + std::chrono::milliseconds(20)));
    EXPECT_EQ(order, (std::vector<std::string>{"2 s", "3 s"}));
    EXPECT_GE(dispatch_now(), start + std::chrono::seconds(3));
}

TEST_F(DispatchBoundedRunConcurrent, FastForwardStopsAtTheDeadline) {
    dispatch_main_set_fast_forward(true);
    // The item outlives the test's body: the fixture runs it to the end.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto start = dispatch_now();
    // Work of another queue after a deadline past the run loop's: not waited for.
    dispatch_after(start + std::chrono::seconds(90), queue, [ran] {
        dispatch_async(dispatch_get_main_queue(), [ran] { *ran = true; });
    });
    EXPECT_FALSE(dispatch_main_run_until(start + std::chrono::seconds(60)));
    EXPECT_FALSE(*ran);
    EXPECT_GE(dispatch_now(), start + std::chrono::seconds(60));
    EXPECT_LT(dispatch_now(), start + std::chrono::seconds(90));
    EXPECT_TRUE(dispatch_concurrent_work_pending());
}

}  // namespace
