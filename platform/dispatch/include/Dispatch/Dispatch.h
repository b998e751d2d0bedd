// Work queues as the platform offers them: concurrent queues that run work items on worker
// threads, groups of work items, work after a deadline, and the main queue, whose work runs on
// the thread that drives its run loop.
//
//   auto queue = dispatch_queue_create("com.example.check", DISPATCH_QUEUE_CONCURRENT);
//   auto group = dispatch_group_create();
//   dispatch_group_async(group, queue, [self] { self->checkForUpdate(); });   // keeps self alive
//   dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(2.0 * NSEC_PER_SEC)),
//                  dispatch_get_main_queue(), [self] { self->showUpdateAlert(); });
//   ...
//   dispatch_main_run_until_idle();   // the program's main thread: runs main-queue work until
//                                     // no work item is queued, running or waiting for its
//                                     // deadline anywhere in the process
//
// A work item is a function object; it owns what it captures until it has run and is destroyed,
// so a captured shared_ptr keeps its object alive for as long as the work is pending.
//
// Work of a concurrent queue never runs on the thread that submits it. When it needs a worker
// thread and the process has none and cannot start one (a process limit), the program writes
// "cannot start a thread: <reason>" on standard error and ends with status 1; with some workers
// left, the work waits for one of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using dispatch_block_t = std::function<void()>;

// Deadlines are points of the dispatch clock: the monotonic clock of the process, which a test
// may let jump over idle waits (dispatch_main_set_fast_forward).
using dispatch_time_t = std::chrono::steady_clock::time_point;
enum dispatch_time_base { DISPATCH_TIME_NOW };
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = dispatch_time_t::max();
inline constexpr int64_t NSEC_PER_SEC = 1000000000;
// What the program does when it needs a thread and the system gives none: flushes standard
// output, writes "cannot start a thread: <reason>" on standard error and ends with status 1 at
// once (other threads may be using what static destructors would free). Libraries that start
// threads of their own end the same way through it.
[[noreturn]] void dispatch_end_without_thread(const std::string& reason);

// The current time of the dispatch clock plus `nanoseconds`.
dispatch_time_t dispatch_time(dispatch_time_base base, int64_t nanoseconds);
// The current time of the dispatch clock.
dispatch_time_t dispatch_now();

class DispatchQueue;
using dispatch_queue_t = std::shared_ptr<DispatchQueue>;

enum dispatch_queue_attr_t { DISPATCH_QUEUE_CONCURRENT };

// A concurrent queue: its work items start in the order submitted and run at the same time on
// worker threads of the process. Its label only names it.
dispatch_queue_t dispatch_queue_create(std::string label, dispatch_queue_attr_t attributes);
// The main queue: its work runs one item at a time, in the order due, on the thread that runs
// dispatch_main_run_until_idle or dispatch_main_drain.
dispatch_queue_t dispatch_get_main_queue();
const std::string& dispatch_queue_get_label(const dispatch_queue_t& queue);

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
// Submits `block` to `queue` once the dispatch clock reaches `when`.
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block);

class DispatchGroup;
using dispatch_group_t = std::shared_ptr<DispatchGroup>;

dispatch_group_t dispatch_group_create();
// Submits `block` to `queue` as a member of `group`: the group counts it until it has run.
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// Waits until every member of `group` has run or the dispatch clock passes `timeout`; true when
// the group became empty. Do not wait on the main thread for work that needs the main queue.
bool dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout);

// The main queue's run loop, driven by the program's main thread.
// Runs main-queue work until no work is left in the process: nothing queued on any queue, no
// work item running, and no dispatch_after pending. Returns at once when there is none.
void dispatch_main_run_until_idle();
// As dispatch_main_run_until_idle, but bounded: from `deadline` on it waits only for the
// main-queue work that is queued (each item at its time), not for other queues' work, and
// returns when the main queue is empty. True when no work at all was left.
bool dispatch_main_run_until(dispatch_time_t deadline);
// Runs the main-queue work that is due now, without waiting; answers how many items ran.
size_t dispatch_main_drain();
// Whether work of a concurrent queue is queued, running or waiting for its deadline.
bool dispatch_concurrent_work_pending();
// For tests: while on, a run loop that has nothing to do but wait for a deadline advances the
// dispatch clock to that deadline instead of sleeping. Order and deadlines stay as they are.
void dispatch_main_set_fast_forward(bool on);
// True on the process's main thread, the thread that is meant to drive the main queue.
bool dispatch_is_main_thread();
