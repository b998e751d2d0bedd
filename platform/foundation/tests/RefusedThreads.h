// A thread starter for tests: the system as it is at a per-user process limit.
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <system_error>

#include "Foundation/ThreadStart.h"

// Starts the first `granted` threads, then fails as the system does at its process limit.
inline ThreadStarter grantingOnly(size_t granted) {
    auto started = std::make_shared<size_t>(0);
    return [=](std::function<void()> body) {
        if (*started >= granted) throw std::system_error(EAGAIN, std::generic_category());
        ++*started;
        return std::thread(std::move(body));
    };
}
