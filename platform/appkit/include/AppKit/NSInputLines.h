// Where a presenter reads the user's choices: one line at a time, each the title of what the
// user picks (a button, a menu item, a popup entry). All presenters of a program share one
// source, so that one stream of lines drives its windows, menus and alerts in order.
//
//   auto input = NSStandardInputLines::shared();        // the process's standard input
//   auto script = std::make_shared<NSScriptedLines>(std::vector<std::string>{"去更新"});  // tests
//   while (auto line = input->readLine()) { ... }       // nothing at the end of input
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NSInputLineSource {
public:
    virtual ~NSInputLineSource() = default;
    // The next line without its line feed (and without a carriage return before it); nothing at
    // the end of input. Safe to call from any thread; each line goes to one caller.
    virtual std::optional<std::string> readLine() = 0;
};

// The lines of standard input. A line longer than kMaxLineLength bytes is cut to that length
// (the rest of it is skipped), so no input makes the reader hold unbounded memory.
class NSStandardInputLines : public NSInputLineSource {
public:
    static constexpr size_t kMaxLineLength = 64 * 1024;

    static std::shared_ptr<NSStandardInputLines> shared();
    std::optional<std::string> readLine() override;

    // Reads from the file descriptor `fd` instead (tests); the object does not own it.
    explicit NSStandardInputLines(int fd = 0) : fd_(fd) {}

private:
    bool fill();

    std::mutex lock_;
    int fd_;
    std::string buffer_;
    size_t start_ = 0;
    bool ended_ = false;
};

// Lines given in advance, answered in order (tests and scripted runs).
class NSScriptedLines : public NSInputLineSource {
public:
    explicit NSScriptedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::optional<std::string> readLine() override;
    // How many lines have not been read yet.
    size_t remaining() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
};
