#include "Foundation/StandardOutput.h"

#include <cstdio>
#include <string>

void writeLineToStandardOutput(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text += '\n';

    // Under the stream's own lock: whatever else the program had buffered goes out first, then
    // the line leaves the buffer in one write.
    flockfile(stdout);
    fflush(stdout);
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    funlockfile(stdout);

    StandardOutputSink::deliver(line);
}

void writeToStandardError(std::string_view text) {
    flockfile(stderr);
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
    funlockfile(stderr);
}

