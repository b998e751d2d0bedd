/*
 * Implements command queues and command buffers. A queue lowers the device's shared live-queue
 * count when destroyed, and each buffer it makes keeps a reference to it. A buffer records
 * commands through one open encoder at a time, and only before commit; commit then runs the
 * recorded commands in order before returning, stopping at the first failure, which becomes the
 * buffer's error.
 */
#include "Metal/MTLCommandQueue.h"

#include <exception>

#include "Metal/MTLComputeCommandEncoder.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLRenderCommandEncoder.h"
#include "Metal/MTLTexture.h"

namespace {

constexpr const char* kCommandBufferErrorDomain = "MTLCommandBufferErrorDomain";
constexpr int64_t kCommandBufferErrorInternal = 1;
constexpr int64_t kCommandBufferErrorInvalidResource = 9;

NSErrorPtr commandBufferError(int64_t code, std::string description) {
    return std::make_shared<NSError>(kCommandBufferErrorDomain, code, std::move(description));
}

}  // namespace

MTLCommandQueue::MTLCommandQueue(std::shared_ptr<MTLDevice> device, std::shared_ptr<std::atomic<size_t>> liveQueues)
    : device_(std::move(device)), liveQueues_(std::move(liveQueues)) {}

MTLCommandQueue::~MTLCommandQueue() { liveQueues_->fetch_sub(1); }

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer() {
    return std::make_shared<MTLCommandBuffer>(shared_from_this());
}

void MTLCommandBuffer::enqueue() {
    if (status_ == MTLCommandBufferStatusNotEnqueued) status_ = MTLCommandBufferStatusEnqueued;
}

// A buffer already at or past Committed turns to Error; an error it already holds is kept rather
// than replaced.
void MTLCommandBuffer::commit() {
    if (status_ >= MTLCommandBufferStatusCommitted) {
        status_ = MTLCommandBufferStatusError;
        if (!error_) error_ = commandBufferError(kCommandBufferErrorInternal, "the command buffer was committed twice");
        return;
    }
    // Committing while an encoder is still open fails the buffer without running any command.
    if (encoderOpen_) {
        status_ = MTLCommandBufferStatusError;
        error_ = commandBufferError(kCommandBufferErrorInternal, "an encoder was still open at commit");
        return;
    }
    status_ = MTLCommandBufferStatusCommitted;
    // Clearing after the move makes sure commands_ is empty, since a moved-from vector is only
    // valid, not guaranteed empty.
    std::vector<Command> commands = std::move(commands_);
    commands_.clear();
    for (const Command& command : commands) {
        NSErrorPtr failure;
        // An exception thrown by a command becomes an internal error instead of escaping commit.
        try {
            failure = command();
        } catch (const std::exception& exception) {
            failure = commandBufferError(kCommandBufferErrorInternal, exception.what());
        }
        // The first failing command ends the run, so later commands never execute and Completed is
        // never reached.
        if (failure) {
            status_ = MTLCommandBufferStatusError;
            error_ = std::move(failure);
            return;
        }
    }
    status_ = MTLCommandBufferStatusCompleted;
}

std::shared_ptr<MTLComputeCommandEncoder> MTLCommandBuffer::computeCommandEncoder() {
    // Gives nothing while another encoder is open or once the buffer is committed; otherwise the
    // buffer counts an encoder as open.
    if (encoderOpen_ || status_ >= MTLCommandBufferStatusCommitted) return nullptr;
    encoderOpen_ = true;
    return std::make_shared<MTLComputeCommandEncoder>(shared_from_this());
}

std::shared_ptr<MTLRenderCommandEncoder> MTLCommandBuffer::renderCommandEncoderWithDescriptor(
    const MTLRenderPassDescriptor& descriptor) {
    const MTLRenderPassColorAttachmentDescriptor& attachment = descriptor.colorAttachments[0];
    // Only colour attachment 0 is used; a pass whose texture is missing or lacks render-target
    // usage gets no encoder.
    if (encoderOpen_ || status_ >= MTLCommandBufferStatusCommitted || !attachment.texture ||
        (attachment.texture->usage() & MTLTextureUsageRenderTarget) == 0)
        return nullptr;
    encoderOpen_ = true;
    return std::make_shared<MTLRenderCommandEncoder>(shared_from_this(), attachment);
}

namespace mtl_detail {

// Commands that cannot run as encoded report the invalid-resource code of the command buffer error
// domain.
NSErrorPtr invalidCommand(std::string description) {
    return commandBufferError(kCommandBufferErrorInvalidResource, std::move(description));
}

}  // namespace mtl_detail
