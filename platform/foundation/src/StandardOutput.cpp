#include "Foundation/StandardOutput.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

std::vector<StandardOutputSink*>& liveSinks() {
    static std::vector<StandardOutputSink*> sinks;
    return sinks;
}

}  // namespace

void writeLineToStandardOutput(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text += '\n';

    // Under the stream's own lock: whatever else the program had buffered goes out first, then
    // the line leaves the buffer in one write.
    flockfile(stdout);
    fflush(stdout);
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    funlockfile(stdout);

    const std::lock_guard guard(sinkLock());
    for (StandardOutputSink* sink : liveSinks()) {
        sink->lines_.emplace_back(line);
    }
}

StandardOutputSink::StandardOutputSink() {
    const std::lock_guard guard(sinkLock());
    liveSinks().push_back(this);
}

StandardOutputSink::~StandardOutputSink() {
    const std::lock_guard guard(sinkLock());
    auto& sinks = liveSinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), this), sinks.end());
}

std::vector<std::string> StandardOutputSink::lines() const {
    const std::lock_guard guard(sinkLock());
    return lines_;
}
