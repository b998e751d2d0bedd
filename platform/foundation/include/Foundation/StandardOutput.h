// The programs' own log lines on standard output. Each line is written whole, with its line
// feed, in one write and then flushed, so that lines of different threads never interleave.
//
//   writeLineToStandardOutput("检测更新");
//
// While a StandardOutputSink exists, the lines are also kept in it, so that tests can see what
// a component printed without redirecting the file descriptor.
#pragma once

#include <string_view>

#include "Foundation/LineSink.h"

void writeLineToStandardOutput(std::string_view line);

struct StandardOutputChannel;
// Collects the lines written through writeLineToStandardOutput by any thread between its
// construction and its destruction.
using StandardOutputSink = LineSink<StandardOutputChannel>;

// Console text (windows, alerts, hints) on standard error, written whole in one write so that
// it never interleaves with another thread's.
void writeToStandardError(std::string_view text);
