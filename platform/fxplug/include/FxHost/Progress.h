// Progress of a run on standard error: frames done and frames per second. On a terminal one
// line that updates in place, kept below every other line written to standard error (an alert,
// a log line) while the clip plays; otherwise only the closing line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
public:
    Progress(int64_t totalFrames, bool terminal);
    // A progress line that was not finished is erased.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void frameDone();
    // Ends the updating line with the totals, as a line of its own.
    void finish();

    // "12/90 frames, 41.3 fps"
    static std::string describe(int64_t done, int64_t total, double seconds);

private:
    void show(bool last);

    int64_t total_;
    int64_t done_ = 0;
    bool terminal_;
    bool finished_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
};
