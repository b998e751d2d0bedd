/*
 * Records compute dispatches into the command buffer as closures that run later. Each closure
 * holds the pipeline and bindings as they were when dispatchThreadgroups was called. When the
 * buffer runs a closure, it checks the grid and spreads rows of threadgroups over the worker pool.
 * The kernel is called once per threadgroup, or once per row for a row-running pipeline. After
 * endEncoding, dispatches are ignored and the buffer is told only once that the encoder ended.
 */
#include "Metal/MTLComputeCommandEncoder.h"

#include "MTLCommandErrors.h"
#include "MTLWorkerPool.h"
#include "Metal/MTLCommandQueue.h"

void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize groups, MTLSize threads) {
    if (ended_) return;
    std::shared_ptr<MTLComputePipelineState> pipeline = pipeline_;
    // Captured copies keep later encoder changes out of this dispatch; any error is returned when
    // the buffer runs the closure, not here.
    buffer_->record([pipeline, bindings = bindings_, groups, threads]() -> NSErrorPtr {
        if (!pipeline) return mtl_detail::invalidCommand("dispatch without a compute pipeline");
        constexpr uint64_t kLimit = uint64_t{1} << 32;
        // Each side is checked below 2^32 first, so width*height cannot overflow, and once it is
        // below 2^32 neither can the triple product; 65536×65536×1 reaches 2^32 and is refused.
        if (groups.width >= kLimit || groups.height >= kLimit || groups.depth >= kLimit ||
            groups.width * groups.height >= kLimit || groups.width * groups.height * groups.depth >= kLimit)
            return mtl_detail::invalidCommand("dispatch of too many threadgroups");
        // One task per row of threadgroups: enough tasks to share out, few enough to stay cheap.
        const uint64_t rows = groups.height * groups.depth;
        mtl_detail::parallelFor(rows, [&](size_t row) {
            // y varies fastest: with height 3, row 7 is y = 1, z = 2.
            const uint64_t y = row % groups.height;
            const uint64_t z = row / groups.height;
            // A row-running kernel gets one call with x = 0 and the row's width; a zero width
            // makes no call.
            if (pipeline->runsRows()) {
                if (groups.width > 0)
                    pipeline->kernel()(MTLKernelInvocation{bindings, MTLSize{0, y, z}, threads, groups.width});
                return;
            }
            for (uint64_t x = 0; x < groups.width; ++x)
                pipeline->kernel()(MTLKernelInvocation{bindings, MTLSize{x, y, z}, threads});
        });
        return nullptr;
    });
}

void MTLComputeCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    buffer_->encoderEnded();
}
