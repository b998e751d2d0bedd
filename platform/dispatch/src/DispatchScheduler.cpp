#include "DispatchScheduler.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/StandardOutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dispatch_detail {

void endProcessWithoutThread(const std::system_error& failure) { dispatch_end_without_thread(failure.code().message()); }

}  // namespace dispatch_detail

void dispatch_end_without_thread(const std::string& reason) {
    std::fflush(stdout);
    // Through the console writer: a progress line on the terminal is cleared first.
    writeToStandardError("cannot start a thread: " + reason + "\n");
    std::_Exit(1);
}

namespace dispatch_detail {

Scheduler::Scheduler(ThreadStarter start, NoThreadReaction noThread)
    : start_(std::move(start)), noThread_(std::move(noThread)) {
    // Room for every thread up front: a thread that started must always find its place.
    threads_.reserve(kMaxWorkers + 1);
}

Scheduler::~Scheduler() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    timerChanged_.notify_all();
    for (auto& thread : threads_) thread.join();
}

Scheduler& Scheduler::shared() {
    static Scheduler* const instance = new Scheduler;
    return *instance;
}

bool Scheduler::submit(bool mainQueue, dispatch_block_t block, std::optional<dispatch_time_t> when,
                       const std::function<void()>& accepted) {
    std::unique_lock guard(lock_);
    if (mainQueue) {
        main_.push(TimedItem{when.value_or(dispatch_time_t::min()), order_++, std::move(block)});
        mainChanged_.notify_all();
    } else if (when) {
        // The timer moves it to the workers when it is due; without a timer thread, the run loop.
        delayed_.push(TimedItem{*when, order_++, std::move(block)});
        startTimerIfNeeded();
        timerChanged_.notify_all();
        mainChanged_.notify_all();
    } else if (auto failure = handToWorkers(block)) {
        guard.unlock();
        block = nullptr;
        noThread_(*failure);
        return false;
    }
    ++outstanding_;
    if (accepted) accepted();
    return true;
}

bool Scheduler::runMainUntil(dispatch_time_t deadline) {
    std::unique_lock guard(lock_);
    while (true) {
        moveDueDelayedItems(guard);
        if (runOneDueMainItem(guard)) continue;
        if (outstanding_ == 0) return true;
        // Past the deadline only the main queue's work is still waited for, at its time.
        const bool late = now() >= deadline;
        if (late && main_.empty()) return false;
        const dispatch_time_t wake = late ? main_.top().due : std::min(earliestDeadline(), deadline);
        if (fastForward_ && (late || onlyDeadlinesLeft())) {
            advanceClockTo(wake);
            continue;
        }
        // Woken by new main-queue work, a worker's end, or the next deadline.
        if (wake == dispatch_time_t::max()) {
            mainChanged_.wait(guard);
        } else {
            mainChanged_.wait_until(guard, realTimeOf(wake));
        }
    }
}

size_t Scheduler::drainMain() {
    std::unique_lock guard(lock_);
    moveDueDelayedItems(guard);
    size_t ran = 0;
    while (runOneDueMainItem(guard)) ++ran;
    return ran;
}

void Scheduler::setFastForward(bool on) {
    const std::lock_guard guard(lock_);
    fastForward_ = on;
}

bool Scheduler::concurrentWorkPending() {
    const std::lock_guard guard(lock_);
    return workerItems_ > 0 || !delayed_.empty();
}

size_t Scheduler::workerThreads() {
    const std::lock_guard guard(lock_);
    return workers_;
}

Scheduler::Clock::time_point Scheduler::realTimeOf(dispatch_time_t due) const {
    if (due == dispatch_time_t::min()) return Clock::time_point::min();
    if (due == dispatch_time_t::max()) return Clock::time_point::max();
    return due - std::chrono::nanoseconds(offset_.load());
}

// Runs the earliest main item when it is due; the lock is released while it runs.
bool Scheduler::runOneDueMainItem(std::unique_lock<std::mutex>& guard) {
    if (main_.empty() || main_.top().due > now()) return false;
    dispatch_block_t block = std::move(main_.top().block);
    main_.pop();
    guard.unlock();
    block();
    block = nullptr;  // what the item captured goes before the work counts as done
    guard.lock();
    finishOne();
    return true;
}

void Scheduler::finishOne() {
    --outstanding_;
    mainChanged_.notify_all();
}

bool Scheduler::onlyDeadlinesLeft() const {
    return workerItems_ == 0 && outstanding_ == main_.size() + delayed_.size() && (!main_.empty() || !delayed_.empty());
}

dispatch_time_t Scheduler::earliestDeadline() const {
    dispatch_time_t earliest = dispatch_time_t::max();
    if (!main_.empty()) earliest = std::min(earliest, main_.top().due);
    if (!delayed_.empty()) earliest = std::min(earliest, delayed_.top().due);
    return earliest;
}

void Scheduler::advanceClockTo(dispatch_time_t due) {
    const auto ahead = due - now();
    if (ahead.count() > 0) offset_ += std::chrono::duration_cast<std::chrono::nanoseconds>(ahead).count();
    timerChanged_.notify_all();
}

bool Scheduler::tryStartThread(std::function<void()> body, std::optional<std::system_error>* failure) {
    try {
        threads_.push_back(start_(std::move(body)));
        return true;
    } catch (const std::system_error& error) {
        if (failure) failure->emplace(error);
        return false;
    }
}

// Queues `block` for the workers, starting one when no idle worker is left for it. Answers the reason when no
// worker exists and none could be started; `block` is then left with the caller.
std::optional<std::system_error> Scheduler::handToWorkers(dispatch_block_t& block) {
    // Idle workers that were woken but have not yet taken an item still count as idle: compare
    // with the items already waiting, or two items could be promised to one worker.
    if (ready_.size() >= idleWorkers_ && workers_ < kMaxWorkers) {
        std::optional<std::system_error> failure;
        if (tryStartThread([this] { workerLoop(); }, &failure)) {
            ++workers_;
        } else if (workers_ == 0) {
            return failure;
        }
        // Otherwise the workers that exist take it in turn.
    }
    ++workerItems_;
    ready_.push_back(std::move(block));
    workAvailable_.notify_one();
    return std::nullopt;
}

void Scheduler::moveDueDelayedItems(std::unique_lock<std::mutex>& guard) {
    while (!delayed_.empty() && delayed_.top().due <= now()) {
        dispatch_block_t block = std::move(delayed_.top().block);
        delayed_.pop();
        if (auto failure = handToWorkers(block)) {
            finishOne();
            guard.unlock();
            block = nullptr;
            noThread_(*failure);
            guard.lock();
        }
    }
}

void Scheduler::startTimerIfNeeded() {
    if (timerStarted_ || stopping_) return;
    // A timer that cannot start is tried again with the next delayed item; meanwhile the run
    // loop moves due items.
    timerStarted_ = tryStartThread([this] { timerLoop(); }, nullptr);
}

void Scheduler::workerLoop() {
    std::unique_lock guard(lock_);
    while (true) {
        ++idleWorkers_;
        workAvailable_.wait(guard, [this] { return !ready_.empty() || stopping_; });
        --idleWorkers_;
        if (ready_.empty()) return;
        dispatch_block_t block = std::move(ready_.front());
        ready_.pop_front();
        guard.unlock();
        block();
        block = nullptr;
        guard.lock();
        --workerItems_;
        finishOne();
    }
}

// Moves work after a deadline of the concurrent queues to the workers when it is due.
void Scheduler::timerLoop() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        moveDueDelayedItems(guard);
        if (delayed_.empty()) {
            timerChanged_.wait(guard);
        } else {
            timerChanged_.wait_until(guard, realTimeOf(delayed_.top().due));
        }
    }
}

}  // namespace dispatch_detail
