// Kernels that take whole rows of threadgroups and opaque fragment functions: the device builds
// pipelines of them, runs every thread once, and clears exactly the pixels that no triangle covers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "MTLTestSupport.h"
#include "Metal/Metal.h"

namespace {

// Adds 1 to red of every pixel of texture 0 in the threadgroups of the call, and counts the calls.
std::atomic<int> runCalls{0};
// One call covers a run of `threadgroupCount` threadgroups along x, starting at
// threadgroupPositionInGrid, and is one threadgroup tall; the loops walk the pixels of all of
// them. For a 17x5 texture with 16x16 groups, a call at group (0, 0) with a count of 2 runs x from
// 0 to 32 and y from 0 to 16, and the texture bounds cut that to 17x5.
void countingRunKernel(const MTLKernelInvocation& invocation) {
    // The test compares this count with the number of threadgroup rows, so it checks for one call
    // per row.
    ++runCalls;
    MTLTexture* texture = invocation.bindings.texture(0);
    const MTLSize& g = invocation.threadgroupPositionInGrid;
    const MTLSize& t = invocation.threadsPerThreadgroup;
    // The grid is rounded up to whole groups, so y stops at the texture's height as well as at the
    // group's end.
    for (uint64_t y = g.height * t.height; y < (g.height + 1) * t.height && y < texture->height(); ++y)
        for (uint64_t x = g.width * t.width; x < (g.width + invocation.threadgroupCount) * t.width; ++x) {
            // x only grows along a row, so once it is past the right edge the rest of the row is
            // outside too.
            if (x >= texture->width()) break;
            MTLFloat4 pixel = texture->readPixel(x, y);
            pixel.r += 1;
            texture->writePixel(pixel, x, y);
        }
}

// The four corners of a clip-space quad in strip order; the modulo keeps any vertex index inside
// the table, and the varyings stay zero.
MTLVertexOut quadVertex(uint32_t vertexID, const MTLStageBindings&) {
    static constexpr MTLFloat4 kCorners[] = {{1, -1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
    return {kCorners[vertexID % 4], {}};
}

// Stores green into every pixel of its span, without reading the attachment.
void greenFragment(const MTLFragmentSpan& span) {
    // Every pixel of the span gets the same colour, whatever it held before.
    for (uint64_t x = span.x0; x < span.x1; ++x) span.target.writePixel({0, 1, 0, 1}, x, span.y);
}

// A run kernel must report the kernel type and build only compute pipelines, and an opaque
// fragment must report the fragment type and build only render pipelines. A run function with no
// callable builds nothing.
TEST(MTLBatchedFunctions, WrappedFunctionsKeepTheirKindAndBuildPipelines) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    const auto run = std::make_shared<MTLFunction>("run", MTLKernelRunFunction{countingRunKernel});
    const auto opaque = std::make_shared<MTLFunction>("opaque", MTLOpaqueFragmentFunction{greenFragment});
    const auto vertex = std::make_shared<MTLFunction>("vertex", MTLVertexFunction(quadVertex));
    EXPECT_EQ(run->functionType(), MTLFunctionTypeKernel);
    EXPECT_EQ(opaque->functionType(), MTLFunctionTypeFragment);

    NSErrorPtr error;
    const auto compute = device->newComputePipelineStateWithFunction(run, &error);
    ASSERT_TRUE(compute);
    EXPECT_TRUE(compute->runsRows());
    EXPECT_FALSE(device->newComputePipelineStateWithFunction(opaque, &error));
    EXPECT_FALSE(device->newComputePipelineStateWithFunction(
        std::make_shared<MTLFunction>("empty", MTLKernelRunFunction{}), &error));

    MTLRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertex;
    descriptor.fragmentFunction = opaque;
    descriptor.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA32Float;
    const auto render = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_TRUE(render);
    // The pipeline built from the descriptor must carry the opaque mark of its fragment function.
    EXPECT_TRUE(render->opaqueFragment());
    descriptor.fragmentFunction = run;
    EXPECT_FALSE(device->newRenderPipelineStateWithDescriptor(descriptor, &error));
}

// For 100x37 the grid is 7x3 groups of 16x16, so three rows of groups and three calls are
// expected. Each pixel's red must end at exactly 1, so no group may run twice and none may be
// skipped.
TEST(MTLBatchedFunctions, ARunKernelGetsEachRowOfThreadgroupsOnce) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    const auto queue = device->newCommandQueue();
    const uint64_t sizes[][2] = {{1, 1}, {17, 5}, {100, 37}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        const auto texture = zeroedFloatTarget(device, size[0], size[1]);
        // The counter is global, so it is reset before each size.
        runCalls = 0;
        auto buffer = queue->commandBuffer();
        auto encoder = buffer->computeCommandEncoder();
        encoder->setComputePipelineState(
            std::make_shared<MTLComputePipelineState>(MTLKernelRunFunction{countingRunKernel}));
        encoder->setTexture(texture, 0);
        encoder->dispatchThreadgroups(MTLSizeMake(size[0] / 16 + 1, size[1] / 16 + 1, 1), MTLSizeMake(16, 16, 1));
        encoder->endEncoding();
        buffer->commit();
        ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
        EXPECT_EQ(runCalls.load(), static_cast<int>(size[1] / 16 + 1));
        for (uint64_t y = 0; y < size[1]; ++y)
            for (uint64_t x = 0; x < size[0]; ++x) ASSERT_EQ(texture->readPixel(x, y).r, 1.0f) << x << "," << y;
    }
}

// The pass clears to red and the quad fills the viewport, so green must appear only on the
// viewport's pixels and red everywhere else, including when nothing is drawn or the draw fails.
TEST(MTLBatchedFunctions, AnOpaqueDrawLeavesTheClearColourWhereNothingIsDrawn) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    const auto queue = device->newCommandQueue();
    const auto pipeline =
        std::make_shared<MTLRenderPipelineState>("opaque", quadVertex, greenFragment, MTLPixelFormatRGBA32Float, true);
    struct Case {
        const char* what;
        bool draws;
        std::shared_ptr<MTLRenderPipelineState> pipeline;
        MTLCommandBufferStatus status;
    };
    const Case cases[] = {
        {"a draw over part of the attachment", true, pipeline, MTLCommandBufferStatusCompleted},
        {"a pass without a draw", false, pipeline, MTLCommandBufferStatusCompleted},
        {"a draw that fails", true, nullptr, MTLCommandBufferStatusError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto texture = zeroedFloatTarget(device, 9, 7);
        MTLRenderPassDescriptor pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass.colorAttachments[0].texture = texture;
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        pass.colorAttachments[0].clearColor = MTLClearColorMake(1, 0, 0, 1);
        auto buffer = queue->commandBuffer();
        auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // Origin (2, 1), 5 wide and 4 high: this covers pixels x 2 to 6 and y 1 to 4, as the loop
        // below checks.
        encoder->setViewport({2, 1, 5, 4, -1, 1});
        encoder->setRenderPipelineState(c.pipeline);
        if (c.draws) encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
        encoder->endEncoding();
        buffer->commit();
        ASSERT_EQ(buffer->status(), c.status);
        // The failing case has no pipeline, so it counts as not drawn: the clear must still reach
        // every pixel although the buffer ends in the error state.
        const bool drawn = c.draws && c.pipeline;
        for (uint64_t y = 0; y < 7; ++y)
            for (uint64_t x = 0; x < 9; ++x) {
                const bool inside = drawn && x >= 2 && x < 7 && y >= 1 && y < 5;
                EXPECT_EQ(texture->readPixel(x, y), (inside ? MTLFloat4{0, 1, 0, 1} : MTLFloat4{1, 0, 0, 1}))
                    << x << "," << y;
            }
    }
}

}  // namespace
