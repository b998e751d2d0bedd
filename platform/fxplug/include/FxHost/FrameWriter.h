// Writes a clip's frames as PNG files named by their frame number (00000.png, 00001.png, ...)
// on two threads of its own, so that encoding frames overlaps rendering the next ones. At most
// two frames wait at a time; `write` waits for room. After a failure nothing more is started.
// It keeps the threads that it could start (a process limit may grant fewer, or none); with none,
// `write` writes the frame itself before it returns.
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
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/ThreadStart.h"
#include "FxHost/PngImage.h"

class FrameWriter {
public:
    explicit FrameWriter(std::filesystem::path folder, const ThreadStarter& start = startThread);
    // Writes what is still queued; a failure is then dropped (call finish to see it).
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    void write(int64_t frame, RgbaImage picture);
    void finish();

    // "00042.png"
    static std::string fileName(int64_t frame);

    // The threads writing frames.
    size_t threads() const { return workers_.size(); }

private:
    static constexpr size_t kQueued = 2;
    static constexpr size_t kThreads = 2;

    void run();
    // Writes one frame, keeping the first failure.
    void writeOne(int64_t frame, const RgbaImage& picture);

    const std::filesystem::path folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int64_t, RgbaImage>> queue_;  // guarded by mutex_
    size_t busy_ = 0;                                  // frames being written
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;  // last: they start once everything above exists; only
                                        // threads that started are kept
};
