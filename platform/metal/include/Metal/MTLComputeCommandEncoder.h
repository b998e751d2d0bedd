// Compute pipelines and compute encoders.
//
//   auto pipeline = device->newComputePipelineStateWithFunction(library->newFunctionWithName("k"), &error);
//   auto encoder = buffer->computeCommandEncoder();
//   encoder->setComputePipelineState(pipeline);
//   encoder->setTexture(input, 0);
//   encoder->dispatchThreadgroups(MTLSizeMake(w / 16 + 1, h / 16 + 1, 1), MTLSizeMake(16, 16, 1));
//   encoder->endEncoding();
//
// A dispatch runs its threadgroups in parallel on the worker pool when the buffer is committed.
#pragma once

#include <memory>

#include "Metal/MTLLibrary.h"
#include "Metal/MTLTypes.h"

class MTLCommandBuffer;
class MTLTexture;

class MTLComputePipelineState {
public:
    explicit MTLComputePipelineState(MTLKernelFunction kernel) : kernel_(std::move(kernel)) {}
    explicit MTLComputePipelineState(MTLKernelRunFunction kernel) : kernel_(std::move(kernel.body)), runs_(true) {}
    const MTLKernelFunction& kernel() const { return kernel_; }
    // The kernel takes whole rows of threadgroups in one call.
    bool runsRows() const { return runs_; }

private:
    MTLKernelFunction kernel_;
    bool runs_ = false;
};

class MTLComputeCommandEncoder {
public:
    explicit MTLComputeCommandEncoder(std::shared_ptr<MTLCommandBuffer> buffer) : buffer_(std::move(buffer)) {}
    MTLComputeCommandEncoder(const MTLComputeCommandEncoder&) = delete;
    MTLComputeCommandEncoder& operator=(const MTLComputeCommandEncoder&) = delete;

    void setComputePipelineState(std::shared_ptr<MTLComputePipelineState> pipeline) { pipeline_ = std::move(pipeline); }
    void setTexture(std::shared_ptr<MTLTexture> texture, size_t index) {
        bindings_.setTexture(std::move(texture), index);
    }
    // A dispatch without a pipeline, or of more than 2^32 threadgroups, makes the buffer fail.
    void dispatchThreadgroups(MTLSize threadgroupsPerGrid, MTLSize threadsPerThreadgroup);
    void endEncoding();

private:
    std::shared_ptr<MTLCommandBuffer> buffer_;
    std::shared_ptr<MTLComputePipelineState> pipeline_;
    MTLStageBindings bindings_;
    bool ended_ = false;
};
