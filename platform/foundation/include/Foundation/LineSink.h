// Lines that a channel (the system log, standard output) carried, kept for tests: while a sink
// exists it collects every line of its channel from any thread. Several sinks may exist at once;
// each sees every line.
//
//   SystemLogSink sink;
//   NSLog("...");
//   sink.lines();                                       // {"..."}
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

template <class Channel>
class LineSink {
public:
    LineSink() {
        const std::lock_guard guard(lock());
        live().push_back(this);
    }
    ~LineSink() {
        const std::lock_guard guard(lock());
        auto& sinks = live();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), this), sinks.end());
    }
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    std::vector<std::string> lines() const {
        const std::lock_guard guard(lock());
        return lines_;
    }

    // Called by the channel for each line it carries.
    static void deliver(std::string_view line) {
        const std::lock_guard guard(lock());
        for (LineSink* sink : live()) sink->lines_.emplace_back(line);
    }

private:
    // One lock for the list of sinks and for their contents: a sink cannot go away while a line
    // is being added to it, and the channels are not busy enough for this to matter.
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<LineSink*>& live() {
        static std::vector<LineSink*> sinks;
        return sinks;
    }

    std::vector<std::string> lines_;
};
