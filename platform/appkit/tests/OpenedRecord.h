// What opener programs write, read by a test: openURL does not wait for the opener, so a test
// polls for the file it writes, bounded by a generous safety limit so that a broken opener fails
// the test instead of hanging it. The limit is never a claim about speed.
//
//   EXPECT_EQ(waitForFileContents(record, "https://example.com/\n"), "https://example.com/\n");
//   EXPECT_EQ(waitForFileLines(record, 2), (std::vector<std::string>{"…", "…"}));  // sorted
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The contents of `path` once `done` accepts them, or what it holds when the limit passes.
inline std::string waitForFile(const std::string& path, const std::function<bool(const std::string&)>& done,
                               std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (done(text.str()) || std::chrono::steady_clock::now() > giveUp) return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline std::string waitForFileContents(const std::string& path, const std::string& expected) {
    return waitForFile(path, [&](const std::string& text) { return text == expected; });
}

// The whole lines of `path`, sorted, once there are `count` of them: openers started one after
// the other may still finish in any order.
inline std::vector<std::string> waitForFileLines(const std::string& path, size_t count) {
    const std::string text = waitForFile(
        path, [&](const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')) >= count; });
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}
