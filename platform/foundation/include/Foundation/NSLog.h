// The system log. Each call writes one line to syslog; while a SystemLogSink exists, the line
// is also kept in it, so that tests can see what a component logged.
//
//   SystemLogSink sink;
//   NSLog("无法创建字体，名称可能无效: " + name);
//   sink.lines();                                       // {"无法创建字体，名称可能无效: ..."}
#pragma once

#include <string_view>

#include "Foundation/LineSink.h"

// Callers format the line themselves: there is no format string to get wrong.
void NSLog(std::string_view line);

struct SystemLogChannel;
// Collects the lines logged by any thread of the process between its construction and its
// destruction.
using SystemLogSink = LineSink<SystemLogChannel>;
