#include "Dispatch/Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

class DispatchQueue {
public:
    DispatchQueue(std::string label, bool isMain) : label(std::move(label)), isMain(isMain) {}
    const std::string label;
    const bool isMain;
};

class DispatchGroup {
public:
    std::mutex lock;
    std::condition_variable emptied;
    size_t members = 0;
};

namespace {

using Clock = std::chrono::steady_clock;

// Worker threads are made as work needs them and kept for later work; a bound keeps a burst of
// blocking work items from making threads without end (the rest wait their turn).
constexpr size_t kMaxWorkers = 64;

struct TimedItem {
    dispatch_time_t due;
    uint64_t order;  // submission order among items due at the same time
    mutable dispatch_block_t block;
    bool operator>(const TimedItem& other) const {
        return due != other.due ? due > other.due : order > other.order;
    }
};
using TimedQueue = std::priority_queue<TimedItem, std::vector<TimedItem>, std::greater<>>;

// The one scheduler of the process. It is never destroyed: worker threads may still be waiting
// on it while the process exits.
class Scheduler {
public:
    static Scheduler& shared() {
        static Scheduler* instance = new Scheduler;
        return *instance;
    }

    dispatch_time_t now() const { return Clock::now() + std::chrono::nanoseconds(offset_.load()); }

    void submit(const dispatch_queue_t& queue, dispatch_block_t block, std::optional<dispatch_time_t> when) {
        std::unique_lock guard(lock_);
        ++outstanding_;
        if (queue->isMain) {
            main_.push(TimedItem{when.value_or(dispatch_time_t::min()), order_++, std::move(block)});
            mainChanged_.notify_all();
        } else if (when) {
            delayed_.push(TimedItem{*when, order_++, std::move(block)});
            startTimerIfNeeded();
            timerChanged_.notify_all();
        } else {
            enqueueForWorkers(std::move(block));
        }
    }

    void runMainUntilIdle() {
        std::unique_lock guard(lock_);
        while (true) {
            if (runOneDueMainItem(guard)) continue;
            if (outstanding_ == 0) return;
            if (fastForward_ && onlyDeadlinesLeft()) {
                advanceClockTo(earliestDeadline());
                if (!main_.empty() && main_.top().due <= now()) continue;
                // The deadline belongs to another queue: its timer hands the item to a worker,
                // whose end wakes this loop.
                mainChanged_.wait(guard);
                continue;
            }
            if (!main_.empty()) {
                mainChanged_.wait_until(guard, realTimeOf(main_.top().due));
            } else {
                mainChanged_.wait(guard);
            }
        }
    }

    size_t drainMain() {
        std::unique_lock guard(lock_);
        size_t ran = 0;
        while (runOneDueMainItem(guard)) ++ran;
        return ran;
    }

    void setFastForward(bool on) {
        const std::lock_guard guard(lock_);
        fastForward_ = on;
    }

    Clock::time_point realTimeOf(dispatch_time_t due) const {
        if (due == dispatch_time_t::min()) return Clock::time_point::min();
        if (due == dispatch_time_t::max()) return Clock::time_point::max();
        return due - std::chrono::nanoseconds(offset_.load());
    }

private:
    Scheduler() = default;

    // Runs the earliest main item when it is due; the lock is released while it runs.
    bool runOneDueMainItem(std::unique_lock<std::mutex>& guard) {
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

    void finishOne() {
        --outstanding_;
        mainChanged_.notify_all();
    }

    bool onlyDeadlinesLeft() const {
        return workerItems_ == 0 && outstanding_ == main_.size() + delayed_.size() &&
               (!main_.empty() || !delayed_.empty());
    }

    dispatch_time_t earliestDeadline() const {
        dispatch_time_t earliest = dispatch_time_t::max();
        if (!main_.empty()) earliest = std::min(earliest, main_.top().due);
        if (!delayed_.empty()) earliest = std::min(earliest, delayed_.top().due);
        return earliest;
    }

    void advanceClockTo(dispatch_time_t due) {
        const auto ahead = due - now();
        if (ahead.count() > 0) offset_ += std::chrono::duration_cast<std::chrono::nanoseconds>(ahead).count();
        timerChanged_.notify_all();
    }

    void enqueueForWorkers(dispatch_block_t block) {
        ++workerItems_;
        ready_.push_back(std::move(block));
        if (idleWorkers_ == 0 && workers_ < kMaxWorkers) {
            ++workers_;
            std::thread([this] { workerLoop(); }).detach();
        } else {
            workAvailable_.notify_one();
        }
    }

    void workerLoop() {
        std::unique_lock guard(lock_);
        while (true) {
            ++idleWorkers_;
            workAvailable_.wait(guard, [this] { return !ready_.empty(); });
            --idleWorkers_;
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

    void startTimerIfNeeded() {
        if (timerStarted_) return;
        timerStarted_ = true;
        std::thread([this] { timerLoop(); }).detach();
    }

    // Moves work after a deadline of the concurrent queues to the workers when it is due.
    void timerLoop() {
        std::unique_lock guard(lock_);
        while (true) {
            if (delayed_.empty()) {
                timerChanged_.wait(guard);
                continue;
            }
            if (delayed_.top().due <= now()) {
                dispatch_block_t block = std::move(delayed_.top().block);
                delayed_.pop();
                enqueueForWorkers(std::move(block));
                continue;
            }
            timerChanged_.wait_until(guard, realTimeOf(delayed_.top().due));
        }
    }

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
};

}  // namespace

dispatch_time_t dispatch_now() { return Scheduler::shared().now(); }

dispatch_time_t dispatch_time(dispatch_time_base, int64_t nanoseconds) {
    return dispatch_now() + std::chrono::nanoseconds(nanoseconds);
}

dispatch_queue_t dispatch_queue_create(std::string label, dispatch_queue_attr_t) {
    return std::make_shared<DispatchQueue>(std::move(label), false);
}

dispatch_queue_t dispatch_get_main_queue() {
    static const dispatch_queue_t main = std::make_shared<DispatchQueue>("com.apple.main-thread", true);
    return main;
}

const std::string& dispatch_queue_get_label(const dispatch_queue_t& queue) { return queue->label; }

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
    Scheduler::shared().submit(queue, std::move(block), std::nullopt);
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block) {
    Scheduler::shared().submit(queue, std::move(block), when);
}

dispatch_group_t dispatch_group_create() { return std::make_shared<DispatchGroup>(); }

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    {
        const std::lock_guard guard(group->lock);
        ++group->members;
    }
    dispatch_async(queue, [group, block = std::move(block)] {
        block();
        const std::lock_guard guard(group->lock);
        if (--group->members == 0) group->emptied.notify_all();
    });
}

bool dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout) {
    const auto deadline = Scheduler::shared().realTimeOf(timeout);
    std::unique_lock guard(group->lock);
    if (timeout == DISPATCH_TIME_FOREVER) {
        group->emptied.wait(guard, [&] { return group->members == 0; });
        return true;
    }
    return group->emptied.wait_until(guard, deadline, [&] { return group->members == 0; });
}

void dispatch_main_run_until_idle() { Scheduler::shared().runMainUntilIdle(); }

size_t dispatch_main_drain() { return Scheduler::shared().drainMain(); }

void dispatch_main_set_fast_forward(bool on) { Scheduler::shared().setFastForward(on); }

bool dispatch_is_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }
