// The installer's log lines on standard output: the items joined by one blank, one line each.
// Error descriptions can carry line breaks (a path may hold one); they are printed as blanks so
// that every log line stays one line.
#pragma once

#include <initializer_list>
#include <string>

namespace qw::installer {

void logLine(std::initializer_list<std::string> items);

}  // namespace qw::installer
