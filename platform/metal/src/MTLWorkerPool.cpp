#include "MTLWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace mtl_detail {

struct Job {
    const std::function<void(size_t)>* body;
    size_t count;
    std::atomic<size_t> next{0};
    std::mutex lock;  // guards done, failure
    std::condition_variable finished;
    size_t done = 0;
    std::exception_ptr failure;

    // Claims and runs indices until none is left.
    void work() {
        size_t ran = 0;
        std::exception_ptr caught;
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                (*body)(i);
            } catch (...) {
                if (!caught) caught = std::current_exception();
            }
            ++ran;
        }
        if (ran == 0) return;
        const std::lock_guard guard(lock);
        if (caught && !failure) failure = caught;
        done += ran;
        if (done == count) finished.notify_all();
    }
};

namespace {

constexpr size_t kMaximumWorkers = 8;

}  // namespace

WorkerPool::WorkerPool(size_t threads, const ThreadStarter& start) {
    // The threads that start do the work beside the callers; with none, the callers do it all.
    startThreadsUpTo(threads_, threads, start, [this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::parallelFor(size_t count, const std::function<void(size_t)>& body) {
    if (count == 0) return;
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    // Without threads of its own the pool would only gather jobs that nobody takes off.
    if (count > 1 && !threads_.empty()) {
        {
            const std::lock_guard guard(lock_);
            jobs_.push_back(job);
        }
        ready_.notify_all();
    }
    job->work();
    std::unique_lock guard(job->lock);
    job->finished.wait(guard, [&] { return job->done == job->count; });
    if (job->failure) std::rethrow_exception(job->failure);
}

void WorkerPool::run() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock guard(lock_);
            ready_.wait(guard, [this] { return !jobs_.empty() || stopping_; });
            if (stopping_) return;
            job = jobs_.front();
            // A job whose indices are all claimed needs no more workers.
            if (job->next.load() >= job->count) {
                jobs_.pop_front();
                continue;
            }
        }
        job->work();
    }
}

void parallelFor(size_t count, const std::function<void(size_t)>& body) {
    // Never destroyed: its threads wait for work until the process ends.
    static WorkerPool* const pool =
        new WorkerPool(std::min<size_t>(std::max<size_t>(1, std::thread::hardware_concurrency()), kMaximumWorkers));
    pool->parallelFor(count, body);
}

}  // namespace mtl_detail
