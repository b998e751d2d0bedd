// Command queues and command buffers. A command buffer collects the work of its encoders and
// runs it when it is committed, on the committing thread and the device's worker pool; once
// `commit` returns the work is complete, so `waitUntilCompleted` never blocks for long (and on a
// buffer that was never committed it returns at once rather than waiting forever).
//
//   auto buffer = queue->commandBuffer();
//   buffer->setLabel("Frame");
//   buffer->enqueue();
//   auto encoder = buffer->computeCommandEncoder();
//   ...                                               // encode, then endEncoding()
//   buffer->commit();
//   buffer->waitUntilCompleted();
//   if (buffer->status() == MTLCommandBufferStatusError) ... buffer->error() ...
//
// A queue and its buffers may be used from any thread, one buffer by one thread at a time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSError.h"

class MTLDevice;
class MTLComputeCommandEncoder;
class MTLRenderCommandEncoder;
struct MTLRenderPassDescriptor;

enum MTLCommandBufferStatus : uint64_t {
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

class MTLCommandBuffer;

class MTLCommandQueue : public std::enable_shared_from_this<MTLCommandQueue> {
public:
    // Use MTLDevice::newCommandQueue.
    MTLCommandQueue(std::shared_ptr<MTLDevice> device, std::shared_ptr<std::atomic<size_t>> liveQueues);
    ~MTLCommandQueue();
    MTLCommandQueue(const MTLCommandQueue&) = delete;
    MTLCommandQueue& operator=(const MTLCommandQueue&) = delete;

    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    std::shared_ptr<MTLCommandBuffer> commandBuffer();

private:
    std::shared_ptr<MTLDevice> device_;
    std::shared_ptr<std::atomic<size_t>> liveQueues_;
};

class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer> {
public:
    // A step of recorded work; it returns an error to stop the buffer.
    using Command = std::function<NSErrorPtr()>;

    explicit MTLCommandBuffer(std::shared_ptr<MTLCommandQueue> queue) : queue_(std::move(queue)) {}
    MTLCommandBuffer(const MTLCommandBuffer&) = delete;
    MTLCommandBuffer& operator=(const MTLCommandBuffer&) = delete;

    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    const std::shared_ptr<MTLCommandQueue>& commandQueue() const { return queue_; }

    void enqueue();
    // Runs the recorded work; a buffer with an encoder still open, or committed twice, ends in
    // the error status without running anything more.
    void commit();
    void waitUntilCompleted() const {}
    MTLCommandBufferStatus status() const { return status_; }
    // Why the buffer ended in the error status.
    const NSErrorPtr& error() const { return error_; }

    // Nothing while another encoder of this buffer is open or after commit.
    std::shared_ptr<MTLComputeCommandEncoder> computeCommandEncoder();
    std::shared_ptr<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(
        const MTLRenderPassDescriptor& descriptor);

private:
    friend class MTLComputeCommandEncoder;
    friend class MTLRenderCommandEncoder;
    void record(Command command) { commands_.push_back(std::move(command)); }
    void encoderEnded() { encoderOpen_ = false; }

    std::shared_ptr<MTLCommandQueue> queue_;
    std::string label_;
    MTLCommandBufferStatus status_ = MTLCommandBufferStatusNotEnqueued;
    NSErrorPtr error_;
    bool encoderOpen_ = false;
    std::vector<Command> commands_;
};

using MTLCommandQueuePtr = std::shared_ptr<MTLCommandQueue>;
using MTLCommandBufferPtr = std::shared_ptr<MTLCommandBuffer>;
