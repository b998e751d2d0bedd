/*
 * Counts finished frames against a total and reports them on standard error as "done/total frames,
 * fps". On a terminal, frameDone refreshes a status line no more than every 100 ms. finish writes
 * one closing line in its place, once, and the destructor clears the status line if finish never
 * ran. Off a terminal only the closing line is written.
 */
#include "FxHost/Progress.h"

#include <cstdio>
#include <string_view>

#include "FxHost/ClipPlayer.h"
#include "Foundation/StandardOutput.h"

Progress::Progress(int64_t totalFrames, bool terminal)
    : total_(totalFrames), terminal_(terminal), start_(std::chrono::steady_clock::now()), lastShown_(start_) {}

Progress::~Progress() {
    if (terminal_ && !finished_) clearStandardErrorStatusLine();
}

// Example: 50 of 100 frames after 2 s gives "50/100 frames, 25.0 fps"; with no elapsed time it
// gives 0.0 fps instead of dividing by zero.
std::string Progress::describe(int64_t done, int64_t total, double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%lld/%lld frames, %.1f fps", static_cast<long long>(done),
                  static_cast<long long>(total), seconds > 0 ? double(done) / seconds : 0.0);
    return text;
}

void Progress::frameDone() {
    ++done_;
    const auto now = std::chrono::steady_clock::now();
    // A terminal gets at most ten updates a second.
    if (terminal_ && now - lastShown_ >= std::chrono::milliseconds(100)) {
        lastShown_ = now;
        show(false);
    }
}

void Progress::finish() {
    if (finished_) return;
    show(true);
    finished_ = true;
}

void Progress::show(bool last) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string text = describe(done_, total_, seconds);
    if (last) {
        // The closing line takes the place of the updating one.
        if (terminal_) clearStandardErrorStatusLine();
        writeLineToStandardError(text);
    } else if (terminal_) {
        setStandardErrorStatusLine(text);
    }
}
