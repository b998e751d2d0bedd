#include "MTLWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mtl_detail {
namespace {

constexpr size_t kMaximumWorkers = 8;

struct Job {
    const std::function<void(size_t)>* body;
    size_t count;
    std::atomic<size_t> next{0};
    std::mutex lock;  // guards done, failure
    std::condition_variable finished;
    size_t done = 0;
    std::exception_ptr failure;

    // Claims and runs indices until none is left; true when it ran at least one.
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

class Pool {
public:
    Pool() {
        const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
        const size_t workers = std::min(cores, kMaximumWorkers);
        for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { run(); });
    }

    void submit(const std::shared_ptr<Job>& job) {
        {
            const std::lock_guard guard(lock_);
            jobs_.push_back(job);
        }
        ready_.notify_all();
    }

private:
    void run() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock guard(lock_);
                ready_.wait(guard, [this] { return !jobs_.empty(); });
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

    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::vector<std::thread> threads_;  // run for the life of the process
};

// Never destroyed: its threads wait for work until the process ends.
Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
}

}  // namespace

void parallelFor(size_t count, const std::function<void(size_t)>& body) {
    if (count == 0) return;
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    if (count > 1) pool().submit(job);
    job->work();
    std::unique_lock guard(job->lock);
    job->finished.wait(guard, [&] { return job->done == job->count; });
    if (job->failure) std::rethrow_exception(job->failure);
}

}  // namespace mtl_detail
