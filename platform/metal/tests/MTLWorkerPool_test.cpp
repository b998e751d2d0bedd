// The GPU stand-in's worker pool when the system grants fewer threads than asked, or none (a
// process limit): the threads that started do the work with the caller, no index is lost or run
// twice, and the pool ends cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "../../foundation/tests/RefusedThreads.h"
#include "../src/MTLWorkerPool.h"

namespace {

using mtl_detail::WorkerPool;

TEST(MTLWorkerPoolConcurrent, KeepsTheThreadsThatStartedAndRunsEveryIndexOnce) {
    for (const size_t granted : {0u, 1u, 3u, 4u}) {
        SCOPED_TRACE(granted);
        WorkerPool pool(4, grantingOnly(granted));
        EXPECT_EQ(pool.threads(), granted);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::atomic<int>> runs(97);
            std::mutex lock;
            std::set<std::thread::id> threads;
            pool.parallelFor(runs.size(), [&](size_t i) {
                ++runs[i];
                const std::lock_guard guard(lock);
                threads.insert(std::this_thread::get_id());
            });
            for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << i;
            EXPECT_LE(threads.size(), granted + 1);
            // With no thread of its own, the caller does all the work.
            if (granted == 0) {
                EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
            }
        }
    }
}

TEST(MTLWorkerPoolConcurrent, AFailureReachesTheCallerWithFewOrNoThreads) {
    for (const size_t granted : {0u, 2u}) {
        SCOPED_TRACE(granted);
        WorkerPool pool(4, grantingOnly(granted));
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.parallelFor(50,
                                      [&](size_t i) {
                                          ++ran;
                                          if (i == 7) throw std::runtime_error("index 7");
                                      }),
                     std::runtime_error);
        EXPECT_EQ(ran, 50);  // every index is handled before the failure is raised
    }
}

TEST(MTLWorkerPoolConcurrent, SeveralCallersAtOnceWithOneThread) {
    WorkerPool pool(4, grantingOnly(1));
    std::atomic<int> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 10; ++round) pool.parallelFor(16, [&](size_t) { ++total; });
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(total, 4 * 10 * 16);
}

}  // namespace
