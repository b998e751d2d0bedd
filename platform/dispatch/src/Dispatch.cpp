/*
 * Maps the public dispatch calls onto the shared scheduler: a queue is only a label and a flag
 * that says whether it is the main queue, and every submission goes to `Scheduler::shared()` with
 * that flag. Groups are a counter guarded by their own mutex. A member is added through the
 * scheduler's accepted callback and removed after its block has run. `dispatch_group_wait` sleeps
 * on the condition variable until the counter reaches zero.
 */
#include "Dispatch/Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "DispatchScheduler.h"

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

using dispatch_detail::Scheduler;

dispatch_time_t dispatch_now() { return Scheduler::shared().now(); }

dispatch_time_t dispatch_time(dispatch_time_base, int64_t nanoseconds) {
    return dispatch_now() + std::chrono::nanoseconds(nanoseconds);
}

dispatch_queue_t dispatch_queue_create(std::string label, dispatch_queue_attr_t) {
    return std::make_shared<DispatchQueue>(std::move(label), false);
}

dispatch_queue_t dispatch_get_main_queue() {
    // `dispatch_queue_create` always passes false, so this one shared instance is the only queue
    // whose work goes to the main run loop.
    static const dispatch_queue_t main = std::make_shared<DispatchQueue>("com.apple.main-thread", true);
    return main;
}

const std::string& dispatch_queue_get_label(const dispatch_queue_t& queue) { return queue->label; }

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
    // Without a deadline, a main-queue item is due at once; it gets the minimum time point and so
    // sorts ahead of every dated item.
    Scheduler::shared().submit(queue->isMain, std::move(block), std::nullopt);
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block) {
    Scheduler::shared().submit(queue->isMain, std::move(block), when);
}

dispatch_group_t dispatch_group_create() { return std::make_shared<DispatchGroup>(); }

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
    // The group counts the member only once a thread can run it, so that a wait never waits for
    // work that nothing will run.
    Scheduler::shared().submit(
        queue->isMain,
        [group, block = std::move(block)] {
            // The block runs outside the group's lock, so members run at the same time and a
            // member may add further members to its own group.
            block();
            const std::lock_guard guard(group->lock);
            // The decrement happens under the same lock that the waiter's predicate reads, so a
            // waiter cannot miss the change to zero.
            if (--group->members == 0) group->emptied.notify_all();
        },
        std::nullopt,
        [&group] {
            const std::lock_guard guard(group->lock);
            ++group->members;
        });
}

bool dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout) {
    std::unique_lock guard(group->lock);
    if (timeout == DISPATCH_TIME_FOREVER) {
        group->emptied.wait(guard, [&] { return group->members == 0; });
        return true;
    }
    // The dispatch clock may run ahead of the real clock by the fast-forward offset, and the
    // condition variable waits on the real clock. The code therefore keeps only the remaining
    // span: with a 5 s offset and timeout = `dispatch_now()` + 20 ms, the deadline becomes real
    // now + 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + (timeout - dispatch_now());
    return group->emptied.wait_until(guard, deadline, [&] { return group->members == 0; });
}

void dispatch_main_run_until_idle() { Scheduler::shared().runMainUntil(DISPATCH_TIME_FOREVER); }

bool dispatch_main_run_until(dispatch_time_t deadline) { return Scheduler::shared().runMainUntil(deadline); }

bool dispatch_concurrent_work_pending() { return Scheduler::shared().concurrentWorkPending(); }

size_t dispatch_main_drain() { return Scheduler::shared().drainMain(); }

void dispatch_main_set_fast_forward(bool on) { Scheduler::shared().setFastForward(on); }

// On Linux the main thread's kernel thread id equals the process id.
bool dispatch_is_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }
