/*
 * Writes numbered frames as PNG files into one folder, on worker threads fed by a bounded queue
 * or, when no thread started, on the caller's thread. write blocks while the queue is full, and
 * finish waits until the queue is empty and no worker is busy. The first failure from any write is
 * kept and rethrown by the next write or finish. One mutex and one condition variable guard the
 * queue, busy count, failure and stop flag, and every change notifies. The destructor stops and
 * joins the workers.
 */
#include "FxHost/FrameWriter.h"

#include <cstdio>

FrameWriter::FrameWriter(std::filesystem::path folder, const ThreadStarter& start) : folder_(std::move(folder)) {
    // The threads that start write the frames; with none, the caller does.
    startThreadsUpTo(workers_, kThreads, start, [this] { run(); });
}

FrameWriter::~FrameWriter() {
    {
        std::lock_guard lock(mutex_);
        // Workers still drain queued frames before returning, since run leaves only on an empty
        // queue.
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) worker.join();
}

std::string FrameWriter::fileName(int64_t frame) {
    char name[32];
    // Pads to five digits, e.g. frame 7 gives "00007.png"; larger frames simply get more digits.
    std::snprintf(name, sizeof name, "%05lld.png", static_cast<long long>(frame));
    return name;
}

void FrameWriter::write(int64_t frame, RgbaImage picture) {
    std::unique_lock lock(mutex_);
    // With no workers the frame is written synchronously, but an earlier failure is raised first.
    if (workers_.empty()) {
        if (failure_) std::rethrow_exception(failure_);
        lock.unlock();
        writeOne(frame, picture);
        return;
    }
    // Back-pressure: waits for room below kQueued, and a failure also wakes it so it never blocks
    // forever.
    changed_.wait(lock, [&] { return queue_.size() < kQueued || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    queue_.emplace_back(frame, std::move(picture));
    lock.unlock();
    changed_.notify_all();
}

void FrameWriter::finish() {
    std::unique_lock lock(mutex_);
    // busy_ counts frames taken off the queue but still being written, so an empty queue alone is
    // not completion.
    changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
}

void FrameWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        // After a failure nothing more is started.
        if (queue_.empty() || failure_) {
            if (stopping_) return;
            queue_.clear();
            continue;
        }
        auto [frame, picture] = std::move(queue_.front());
        queue_.pop_front();
        // Counted before unlocking, so finish never sees an empty queue while this frame is
        // unwritten.
        ++busy_;
        lock.unlock();
        changed_.notify_all();
        writeOne(frame, picture);
        lock.lock();
        --busy_;
        changed_.notify_all();
    }
}

// Only the first failure is kept; later ones are dropped.
void FrameWriter::writeOne(int64_t frame, const RgbaImage& picture) {
    std::exception_ptr failed;
    try {
        writePng(folder_ / fileName(frame), picture);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed) return;
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = failed;
}
