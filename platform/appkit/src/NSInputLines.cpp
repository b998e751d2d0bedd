/*
 * Hands out text one line at a time, either read from a file descriptor in chunks of up to 4096
 * bytes or taken from a fixed list; readLine holds the object's lock, so each line goes to just
 * one caller.
 */
#include "AppKit/NSInputLines.h"

#include <unistd.h>

#include <cerrno>

std::shared_ptr<NSStandardInputLines> NSStandardInputLines::shared() {
    static const auto instance = std::make_shared<NSStandardInputLines>(0);
    return instance;
}

// Reads more bytes into the buffer; false at the end of input or on a read error.
bool NSStandardInputLines::fill() {
    char chunk[4096];
    while (true) {
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        // A read broken by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

std::optional<std::string> NSStandardInputLines::readLine() {
    const std::lock_guard guard(lock_);
    bool skippingRest = false;
    std::string line;
    while (true) {
        const size_t feed = buffer_.find('\n', start_);
        const size_t end = feed == std::string::npos ? buffer_.size() : feed;
        if (!skippingRest) {
            const size_t room = kMaxLineLength - line.size();
            // Only kMaxLineLength bytes of a line are kept and the rest up to the line feed is
            // dropped, so with a limit of 10 a 15-byte line returns its first 10 bytes.
            line.append(buffer_, start_, std::min(room, end - start_));
            if (end - start_ > room) skippingRest = true;
        }
        start_ = end;
        if (feed != std::string::npos) {
            start_ = feed + 1;
            break;
        }
        buffer_.clear();
        start_ = 0;
        // Once the end has been seen, later calls return at once without reading again.
        if (ended_ || !fill()) {
            ended_ = true;
            if (line.empty() && !skippingRest) return std::nullopt;
            break;  // a last line without a line feed still counts
        }
    }
    // Bytes already handed out are erased only after more than 4096 pile up, not on every line.
    if (start_ > 4096) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> NSScriptedLines::readLine() {
    const std::lock_guard guard(lock_);
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
}

size_t NSScriptedLines::remaining() const {
    const std::lock_guard guard(lock_);
    return lines_.size() - next_;
}
