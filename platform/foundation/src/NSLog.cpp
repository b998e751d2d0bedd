#include "Foundation/NSLog.h"

#include <syslog.h>

#include <algorithm>

namespace {

// One lock for the list of sinks and for their contents: logging is rare, and one lock keeps
// a sink from going away while a line is being added to it.
std::mutex& sinkLock() {
    static std::mutex lock;
    return lock;
}

std::vector<SystemLogSink*>& liveSinks() {
    static std::vector<SystemLogSink*> sinks;
    return sinks;
}

}  // namespace

void NSLog(std::string_view line) {
    const std::string text(line);
    syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());

    const std::lock_guard guard(sinkLock());
    for (SystemLogSink* sink : liveSinks()) {
        sink->lines_.push_back(text);
    }
}

SystemLogSink::SystemLogSink() {
    const std::lock_guard guard(sinkLock());
    liveSinks().push_back(this);
}

SystemLogSink::~SystemLogSink() {
    const std::lock_guard guard(sinkLock());
    auto& sinks = liveSinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), this), sinks.end());
}

std::vector<std::string> SystemLogSink::lines() const {
    const std::lock_guard guard(sinkLock());
    return lines_;
}
