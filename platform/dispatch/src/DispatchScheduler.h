// The scheduler behind the dispatch functions: one per process (Scheduler::shared), and others
// that tests make with a thread starter of their own, to see what happens when threads cannot
// be started.
//
// Work is counted only once some thread can run it: a main-queue item by the thread that drives
// the run loop, work after a deadline by the timer or the run loop, other work by a worker. When
// work needs a worker and the process has none and cannot start one, the item is dropped
// uncounted and the no-thread reaction runs (in a program: a line on standard error, then the
// process ends with status 1); a waiter never waits for work that nothing will run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <system_error>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/ThreadStart.h"

namespace dispatch_detail {

// What to do when work needs a thread and there is none.
using NoThreadReaction = std::function<void(const std::system_error& failure)>;

// Flushes standard output, writes "cannot start a thread: <reason>" on standard error and ends
// the process with status 1 at once: other threads may be using what static destructors free.
[[noreturn]] void endProcessWithoutThread(const std::system_error& failure);

class Scheduler {
public:
    // Worker threads are made as work needs them and kept for later work; a bound keeps a burst
    // of blocking work items from making threads without end (the rest wait their turn).
    static constexpr size_t kMaxWorkers = 64;

    explicit Scheduler(ThreadStarter start = startThread, NoThreadReaction noThread = endProcessWithoutThread);
    // Ends and joins the scheduler's threads once the work handed to its workers has run.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler of the dispatch functions. It is never destroyed: its threads may still be
    // waiting on it while the process exits.
    static Scheduler& shared();

    dispatch_time_t now() const { return Clock::now() + std::chrono::nanoseconds(offset_.load()); }

    // Queues `block` on the main queue or the workers, at once or once the clock reaches `when`.
    // `accepted` runs (under the scheduler's lock) once the item is counted, before it can run.
    // False when no thread can run the item: it was dropped and the no-thread reaction has run.
    bool submit(bool mainQueue, dispatch_block_t block, std::optional<dispatch_time_t> when,
                const std::function<void()>& accepted = {});

    // Runs main-queue work until nothing is left anywhere (true) or the clock has reached
    // `deadline` and the main queue is empty (false).
    bool runMainUntil(dispatch_time_t deadline);
    // Runs the main-queue work that is due now; answers how many items ran.
    size_t drainMain();
    void setFastForward(bool on);
    // Work of the concurrent queues queued, running or waiting for its deadline.
    bool concurrentWorkPending();
    // Worker threads started so far.
    size_t workerThreads();

private:
    using Clock = std::chrono::steady_clock;

    struct TimedItem {
        dispatch_time_t due;
        uint64_t order;  // submission order among items due at the same time
        mutable dispatch_block_t block;
        bool operator>(const TimedItem& other) const {
            return due != other.due ? due > other.due : order > other.order;
        }
    };
    using TimedQueue = std::priority_queue<TimedItem, std::vector<TimedItem>, std::greater<>>;

    Clock::time_point realTimeOf(dispatch_time_t due) const;
    bool runOneDueMainItem(std::unique_lock<std::mutex>& guard);
    void finishOne();
    bool onlyDeadlinesLeft() const;
    dispatch_time_t earliestDeadline() const;
    void advanceClockTo(dispatch_time_t due);
    std::optional<std::system_error> handToWorkers(dispatch_block_t& block);
    void moveDueDelayedItems(std::unique_lock<std::mutex>& guard);
    bool tryStartThread(std::function<void()> body, std::optional<std::system_error>* failure);
    void startTimerIfNeeded();
    void workerLoop();
    void timerLoop();

    const ThreadStarter start_;
    const NoThreadReaction noThread_;
    std::mutex lock_;
    std::condition_variable mainChanged_;
    std::condition_variable workAvailable_;
    std::condition_variable timerChanged_;
    std::atomic<int64_t> offset_{0};
    uint64_t order_ = 0;
    size_t outstanding_ = 0;  // items queued, delayed or running, on any queue
    size_t workerItems_ = 0;  // items handed to the workers, waiting or running
    TimedQueue main_;
    TimedQueue delayed_;
    std::deque<dispatch_block_t> ready_;
    size_t workers_ = 0;
    size_t idleWorkers_ = 0;
    bool timerStarted_ = false;
    bool fastForward_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // joined only by a scheduler that is destroyed
};

}  // namespace dispatch_detail
