// The system log. Each call writes one line to syslog and, as the platform's own log does, to
// standard error as "<program>[<pid>] <line>": on a machine without a syslog daemon (most
// containers) the line would otherwise vanish. On standard error the line is one whole line,
// shown through escapeForTerminal (it can carry text from a session or a file), and a status
// line (the host's progress) is erased first and drawn again after it.
//
// While a SystemLogSink exists, the line is also kept in it as the caller gave it, so that tests
// can see what a component logged.
//
//   SystemLogSink sink;
//   NSLog("无法创建字体，名称可能无效: " + name);
//   sink.lines();                                       // {"无法创建字体，名称可能无效: ..."}
//   // standard error: "QorviWatermark_XPC_Service[4242] 无法创建字体，名称可能无效: ...\n"
#pragma once

#include <string_view>

#include "Foundation/LineSink.h"

// Callers format the line themselves: there is no format string to get wrong.
void NSLog(std::string_view line);

struct SystemLogChannel;
// Collects the lines logged by any thread of the process between its construction and its
// destruction.
using SystemLogSink = LineSink<SystemLogChannel>;
