// The threads that stand in for a GPU's cores: as many as the machine has (at most 8), shared by
// every device and every command buffer of the process.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/ThreadStart.h"

namespace mtl_detail {

// Runs body(i) for every i in [0, count) on the pool's threads and the calling thread, and
// returns when all have run. Several callers may run at once; each makes progress on its own
// thread even when the pool is busy. The first exception thrown by `body` is thrown again here
// once every index has been handled.
void parallelFor(size_t count, const std::function<void(size_t)>& body);

struct Job;

// The pool behind parallelFor. It keeps the threads that it could start (a process limit may
// grant fewer than asked, or none); with none, the callers do all the work themselves.
class WorkerPool {
public:
    explicit WorkerPool(size_t threads, const ThreadStarter& start = startThread);
    // Ends and joins the threads. The pool of parallelFor is never destroyed.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void parallelFor(size_t count, const std::function<void(size_t)>& body);
    size_t threads() const { return threads_.size(); }

private:
    void run();

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Job>> jobs_;  // guarded by lock_
    bool stopping_ = false;                  // guarded by lock_
    std::vector<std::thread> threads_;       // the threads that started
};

}  // namespace mtl_detail
