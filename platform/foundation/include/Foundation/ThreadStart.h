// Threads that the system may refuse to start (a per-user process limit). A component that keeps
// threads of its own takes a ThreadStarter, keeps the threads that did start and does the work
// without them when none did; tests hand it a starter that refuses.
//
//   std::vector<std::thread> workers;
//   startThreadsUpTo(workers, 2, startThread, [this] { run(); });   // 0, 1 or 2 started
#pragma once

#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Starts a thread that runs `body`; throws std::system_error when the system has none to give.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

inline std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

// Starts up to `count` threads that each run `body` and appends them to `threads`, stopping at
// the first one the system refuses.
inline void startThreadsUpTo(std::vector<std::thread>& threads, size_t count, const ThreadStarter& start,
                             const std::function<void()>& body) {
    // Room first: a thread that started must never be dropped while joinable.
    threads.reserve(threads.size() + count);
    for (size_t i = 0; i < count; ++i) {
        try {
            threads.push_back(start(body));
        } catch (const std::system_error&) {
            return;
        }
    }
}
