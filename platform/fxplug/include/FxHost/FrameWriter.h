// Writes a clip's frames as PNG files named by their frame number (00000.png, 00001.png, ...)
// on a thread of its own, so that encoding one frame overlaps rendering the next. At most two
// frames wait at a time; `write` waits for room.
//
//   FrameWriter writer(outputFolder);
//   writer.write(0, picture);          // raises PngError when an earlier frame failed
//   writer.finish();                   // every frame is on disk, or the first failure is raised
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "FxHost/PngImage.h"

class FrameWriter {
public:
    explicit FrameWriter(std::filesystem::path folder);
    // Writes what is still queued; a failure is then dropped (call finish to see it).
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    void write(int64_t frame, RgbaImage picture);
    void finish();

    // "00042.png"
    static std::string fileName(int64_t frame);

private:
    static constexpr size_t kQueued = 2;

    void run();
    void raiseFailure();

    const std::filesystem::path folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int64_t, RgbaImage>> queue_;  // guarded by mutex_
    bool busy_ = false;                                // a frame is being written
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread worker_;  // last: starts once everything above exists
};
