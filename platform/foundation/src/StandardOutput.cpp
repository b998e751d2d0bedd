#include "Foundation/StandardOutput.h"

#include "Foundation/TerminalText.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr std::string_view kEraseLine = "\r\x1b[K";

// Standard error's status line. One lock orders every write to the two streams that involves
// it, so that a line of one thread never lands between the erasing and the redrawing of another.
struct StatusLine {
    std::mutex lock;
    std::optional<std::string> text;  // the line to keep shown, when there is one
    bool drawn = false;               // it is on the terminal now
    bool atLineStart = true;          // the last text on standard error ended with a line feed
    int pauses = 0;                   // while above 0, nothing is drawn

    bool mayDraw() const { return text && atLineStart && pauses == 0; }
};

StatusLine& statusLine() {
    static StatusLine instance;
    return instance;
}

void writeWhole(FILE* stream, std::string_view text) {
    flockfile(stream);
    // Whatever the program had buffered goes out first, then the text leaves in one write.
    fflush(stream);
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
    funlockfile(stream);
}

std::string drawing(const std::string& text) { return "\r" + text + "\x1b[K"; }

}  // namespace

void writeLineToStandardOutput(std::string_view line) {
    std::string text = escapeForTerminal(line, TerminalLines::Single);
    text += '\n';

    StatusLine& status = statusLine();
    {
        const std::lock_guard guard(status.lock);
        // When standard output shares the terminal, its line would otherwise be written after
        // the status line's text, on the same terminal line.
        const bool sharesTerminal = status.drawn && isatty(STDOUT_FILENO) == 1;
        if (sharesTerminal) writeWhole(stderr, kEraseLine);
        writeWhole(stdout, text);
        if (sharesTerminal) writeWhole(stderr, drawing(*status.text));
    }

    StandardOutputSink::deliver(line);
}

void writeToStandardError(std::string_view text) {
    if (text.empty()) return;
    StatusLine& status = statusLine();
    const std::lock_guard guard(status.lock);
    std::string whole;
    if (status.drawn) whole += kEraseLine;
    whole += text;
    status.atLineStart = text.back() == '\n';
    // Text that leaves its line open (a prompt) keeps the terminal line until a line ends.
    status.drawn = status.mayDraw();
    if (status.drawn) whole += drawing(*status.text);
    writeWhole(stderr, whole);
}

void setStandardErrorStatusLine(std::string_view text) {
    StatusLine& status = statusLine();
    const std::lock_guard guard(status.lock);
    status.text = std::string(text);
    if (status.pauses > 0) return;
    std::string whole = status.atLineStart ? std::string() : std::string("\n");
    status.atLineStart = true;
    whole += drawing(*status.text);
    status.drawn = true;
    writeWhole(stderr, whole);
}

void clearStandardErrorStatusLine() {
    StatusLine& status = statusLine();
    const std::lock_guard guard(status.lock);
    if (status.drawn) writeWhole(stderr, kEraseLine);
    status.text.reset();
    status.drawn = false;
}

StandardErrorStatusLinePause::StandardErrorStatusLinePause() {
    StatusLine& status = statusLine();
    const std::lock_guard guard(status.lock);
    ++status.pauses;
    if (status.drawn) writeWhole(stderr, kEraseLine);
    status.drawn = false;
}

StandardErrorStatusLinePause::~StandardErrorStatusLinePause() {
    StatusLine& status = statusLine();
    const std::lock_guard guard(status.lock);
    --status.pauses;
    status.drawn = status.mayDraw();
    if (status.drawn) writeWhole(stderr, drawing(*status.text));
}
