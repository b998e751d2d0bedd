// The programs' own log lines on standard output. Each line is written whole, with its line
// feed, in one write and then flushed, so that lines of different threads never interleave.
//
//   writeLineToStandardOutput("检测更新");
//
// While a StandardOutputSink exists, the lines are also kept in it, so that tests can see what
// a component printed without redirecting the file descriptor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

void writeLineToStandardOutput(std::string_view line);

// Collects the lines written through writeLineToStandardOutput by any thread between its
// construction and its destruction. Several sinks may exist at once; each sees every line.
class StandardOutputSink {
public:
    StandardOutputSink();
    ~StandardOutputSink();
    StandardOutputSink(const StandardOutputSink&) = delete;
    StandardOutputSink& operator=(const StandardOutputSink&) = delete;

    std::vector<std::string> lines() const;

private:
    friend void writeLineToStandardOutput(std::string_view line);

    std::vector<std::string> lines_;  // guarded by the process-wide sink lock
};
