// The system log. Each call writes one line to syslog; while a SystemLogSink exists, the line
// is also kept in it, so that tests can see what a component logged.
//
//   SystemLogSink sink;
//   NSLog("无法创建字体，名称可能无效: " + name);
//   sink.lines();                                       // {"无法创建字体，名称可能无效: ..."}
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Callers format the line themselves: there is no format string to get wrong.
void NSLog(std::string_view line);

// Collects the lines logged by any thread of the process between its construction and its
// destruction. Several sinks may exist at once; each sees every line.
class SystemLogSink {
public:
    SystemLogSink();
    ~SystemLogSink();
    SystemLogSink(const SystemLogSink&) = delete;
    SystemLogSink& operator=(const SystemLogSink&) = delete;

    std::vector<std::string> lines() const;

private:
    friend void NSLog(std::string_view line);

    std::vector<std::string> lines_;  // guarded by the process-wide sink lock
};
