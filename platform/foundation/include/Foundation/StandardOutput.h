// The programs' own log lines on standard output. Each line is written whole, with its line
// feed, in one write and then flushed, so that lines of different threads never interleave.
// Whatever the line carries is shown through escapeForTerminal as one line (a line feed or a
// control character in a session's text cannot start a new line or reach the terminal).
//
//   writeLineToStandardOutput("检测更新");
//
// While a StandardOutputSink exists, the lines are also kept in it as the caller gave them, so
// that tests can see what a component printed without redirecting the file descriptor.
#pragma once

#include <string_view>

#include "Foundation/LineSink.h"

void writeLineToStandardOutput(std::string_view line);

struct StandardOutputChannel;
// Collects the lines written through writeLineToStandardOutput by any thread between its
// construction and its destruction.
using StandardOutputSink = LineSink<StandardOutputChannel>;

// Console text (windows, alerts, hints, log lines) on standard error, written as it is and
// whole, so that it never interleaves with another thread's. A status line that is shown is
// erased first and drawn again after text that ends with a line feed.
void writeToStandardError(std::string_view text);

// A status line (a progress line on a terminal) kept as the last line of standard error and
// updated in place: "\r<text>\x1b[K", with no line feed. Every other text written to standard
// error, and standard output's lines when they go to a terminal too, first erases it and then
// draws it again below, so that whole lines never share the terminal line with it.
//
//   setStandardErrorStatusLine("12/90 frames, 41.3 fps");   // shows or replaces it
//   clearStandardErrorStatusLine();                          // erases it; nothing more is drawn
void setStandardErrorStatusLine(std::string_view text);
void clearStandardErrorStatusLine();

// While one exists (on any thread), the status line stays erased and is not drawn, so that a
// question on standard error keeps the last terminal line for its answer; the last status text
// is drawn again when the last one ends.
//
//   { StandardErrorStatusLinePause pause; writeToStandardError(question); readAnswer(); }
class StandardErrorStatusLinePause {
public:
    StandardErrorStatusLinePause();
    ~StandardErrorStatusLinePause();
    StandardErrorStatusLinePause(const StandardErrorStatusLinePause&) = delete;
    StandardErrorStatusLinePause& operator=(const StandardErrorStatusLinePause&) = delete;
};
