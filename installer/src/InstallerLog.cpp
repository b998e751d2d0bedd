/*
 * Appends a blank before every item except the first, so empty items still leave their blanks,
 * then replaces each CR and LF in place before the single write; an empty list writes an empty
 * line.
 */
#include "InstallerLog.h"

#include "Foundation/StandardOutput.h"

namespace qw::installer {

void logLine(std::initializer_list<std::string> items) {
    std::string line;
    bool first = true;
    for (const auto& item : items) {
        if (!first) line += ' ';
        line += item;
        first = false;
    }
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    writeLineToStandardOutput(line);
}

}  // namespace qw::installer
