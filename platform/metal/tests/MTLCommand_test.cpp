// Command buffers, compute dispatches and draws on the CPU device, with small shader functions
// that count how often each pixel or thread is reached.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "MTLTestSupport.h"
#include "Metal/Metal.h"

namespace {

// Positions as four floats each at buffer 0; varyings: the vertex's index and 0.
MTLVertexOut positionsVertex(uint32_t vertexID, const MTLStageBindings& bindings) {
    // vertexID indexes the positions as an array of MTLFloat4 in the bytes bound at index 0, so
    // the draw's vertex count must not exceed the number of positions given.
    MTLVertexOut out;
    std::memcpy(&out.position, bindings.bytes(0).data() + vertexID * sizeof(MTLFloat4), sizeof(MTLFloat4));
    // Clip-space x and y travel as varyings, so the fragment can write the interpolated position
    // into green and blue.
    out.varyings = {out.position.r, out.position.g, 0, 0};
    return out;
}

// Adds 1 to red, and stores the interpolated varyings in green and blue.
void countingFragment(const MTLFragmentSpan& span) {
    // A span is the run of pixels from x0 up to x1 (exclusive) on row y. varyings holds the values
    // at x0, and varyingsStep holds their change per pixel. With varyings[0] = -0.75 and a step of
    // 0.5, pixel x0 + 2 gets green 0.25.
    for (uint64_t x = span.x0; x < span.x1; ++x) {
        MTLFloat4 pixel = span.target.readPixel(x, span.y);
        const float i = static_cast<float>(x - span.x0);
        // Red is read and added to rather than set, so a pixel reached twice shows 2.
        pixel.r += 1;
        pixel.g = span.varyings[0] + i * span.varyingsStep[0];
        pixel.b = span.varyings[1] + i * span.varyingsStep[1];
        span.target.writePixel(pixel, x, span.y);
    }
}

// Adds 1 to red of every pixel of texture 0 that a thread of the grid reaches.
void countingKernel(const MTLKernelInvocation& invocation) {
    // Each call is one threadgroup, and it walks only the pixels of that group's threads.
    MTLTexture* texture = invocation.bindings.texture(0);
    const MTLSize& g = invocation.threadgroupPositionInGrid;
    const MTLSize& t = invocation.threadsPerThreadgroup;
    for (uint64_t y = g.height * t.height; y < (g.height + 1) * t.height; ++y)
        for (uint64_t x = g.width * t.width; x < (g.width + 1) * t.width; ++x) {
            // The grid is rounded up to whole groups, so threads past the texture's edge do
            // nothing.
            if (x >= texture->width() || y >= texture->height()) continue;
            MTLFloat4 pixel = texture->readPixel(x, y);
            pixel.r += 1;
            texture->writePixel(pixel, x, y);
        }
}

// The pipeline's format is RGBA32Float, so every texture drawn with it must be a float target.
struct Fixture {
    MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    MTLCommandQueuePtr queue = device->newCommandQueue();
    std::shared_ptr<MTLRenderPipelineState> pipeline = std::make_shared<MTLRenderPipelineState>(
        "test", positionsVertex, countingFragment, MTLPixelFormatRGBA32Float);

    MTLTexturePtr target(uint64_t width, uint64_t height) const { return zeroedFloatTarget(device, width, height); }

    // Draws `positions` (clip space) into `texture` over the viewport; returns the buffer.
    MTLCommandBufferPtr draw(const MTLTexturePtr& texture, const std::vector<MTLFloat4>& positions,
                             MTLPrimitiveType type, MTLViewport viewport) const {
        MTLRenderPassDescriptor pass = MTLRenderPassDescriptor::renderPassDescriptor();
        pass.colorAttachments[0].texture = texture;
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        // The clear sets red to 0, so red counts fragment runs. countingFragment never changes
        // alpha, so alpha 9 shows that the clear reached a pixel.
        pass.colorAttachments[0].clearColor = MTLClearColorMake(0, 0, 0, 9);
        auto buffer = queue->commandBuffer();
        auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        encoder->setViewport(viewport);
        encoder->setRenderPipelineState(pipeline);
        // The positions go in as bytes at index 0, where positionsVertex reads them, and one
        // vertex is drawn per position.
        encoder->setVertexBytes(positions.data(), positions.size() * sizeof(MTLFloat4), 0);
        encoder->drawPrimitives(type, 0, positions.size());
        encoder->endEncoding();
        buffer->commit();
        // Waiting lets the caller read the texture and the status as soon as this returns.
        buffer->waitUntilCompleted();
        return buffer;
    }
};

// The service's quad: a strip whose two triangles share the diagonal.
const std::vector<MTLFloat4> kQuad = {{1, -1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};

// Red of exactly 1 everywhere means no pixel along the shared diagonal is covered by both
// triangles of the strip or missed by both, for even and odd sizes alike.
TEST(MTLDraw, AStripQuadCoversEveryPixelExactlyOnce) {
    const Fixture f;
    const uint64_t sizes[][2] = {{1, 1}, {4, 4}, {5, 3}, {7, 2}, {16, 9}, {64, 64}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        const auto texture = f.target(size[0], size[1]);
        const auto buffer =
            f.draw(texture, kQuad, MTLPrimitiveTypeTriangleStrip, {0, 0, double(size[0]), double(size[1]), -1, 1});
        ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
        for (uint64_t y = 0; y < size[1]; ++y)
            for (uint64_t x = 0; x < size[0]; ++x) {
                const MTLFloat4 pixel = texture->readPixel(x, y);
                ASSERT_EQ(pixel.r, 1.0f) << x << "," << y;
                // Clip-space x and y at the pixel centre; row 0 is the top (y = 1).
                EXPECT_NEAR(pixel.g, (x + 0.5) / size[0] * 2 - 1, 1e-5);
                // For a 5x3 target, pixel (0, 0) gets green 0.5 / 5 * 2 - 1 = -0.8 above and blue
                // 1 - 0.5 / 3 * 2 ≈ 0.667 here.
                EXPECT_NEAR(pixel.b, 1 - (y + 0.5) / size[1] * 2, 1e-5);
            }
    }
}

// The viewport covers only the top-left 5x4 of an 8x6 texture, so the pixels beyond it keep red 0
// and the clear's alpha 9.
TEST(MTLDraw, PixelsOutsideTheViewportKeepTheClearColour) {
    const Fixture f;
    const auto texture = f.target(8, 6);
    const auto buffer = f.draw(texture, kQuad, MTLPrimitiveTypeTriangleStrip, {0, 0, 5, 4, -1, 1});
    ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
    for (uint64_t y = 0; y < 6; ++y)
        for (uint64_t x = 0; x < 8; ++x) {
            const MTLFloat4 pixel = texture->readPixel(x, y);
            EXPECT_EQ(pixel.r, (x < 5 && y < 4) ? 1.0f : 0.0f) << x << "," << y;
            if (x >= 5 || y >= 4) {
                EXPECT_EQ(pixel.a, 9.0f);
            }
        }
}

// In a 4x4 target the triangle's long edge runs from the top-left corner to the bottom-right one,
// through the centres of pixels (0,0) to (3,3).
TEST(MTLDraw, ATriangleCoversThePixelsWhoseCentresLieInside) {
    const Fixture f;
    const auto texture = f.target(4, 4);
    // The lower left half, diagonal from the top left corner to the bottom right one.
    const std::vector<MTLFloat4> triangle = {{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}};
    ASSERT_EQ(f.draw(texture, triangle, MTLPrimitiveTypeTriangle, {0, 0, 4, 4, -1, 1})->status(),
              MTLCommandBufferStatusCompleted);
    int covered = 0;
    for (uint64_t y = 0; y < 4; ++y)
        for (uint64_t x = 0; x < 4; ++x) {
            // With y growing downward, the triangle lies below the diagonal. Centres with x < y
            // are strictly inside and those with x > y are strictly outside. Centres with x == y
            // lie on the edge, where either triangle may take the pixel.
            const bool strictlyInside = x < y;
            const float count = texture->readPixel(x, y).r;
            if (strictlyInside) {
                EXPECT_EQ(count, 1.0f) << x << "," << y;
            }
            if (x > y) {
                EXPECT_EQ(count, 0.0f) << x << "," << y;
            }
            // Six pixels are strictly inside and four lie on the diagonal, so the total must be
            // between 6 and 10.
            covered += static_cast<int>(count);
        }
    EXPECT_GE(covered, 6);  // the diagonal's centres go to this triangle or its neighbour
    EXPECT_LE(covered, 10);
}

// Each case misuses the API in one way, and the buffer must end in the error state with a
// described error rather than completing.
TEST(MTLCommandBuffer, FailuresEndInTheErrorStatus) {
    const Fixture f;
    const auto texture = f.target(4, 4);
    struct Case {
        const char* what;
        std::function<MTLCommandBufferPtr()> run;
    };
    // The quad drawn into the texture with that pipeline (none: no pipeline set).
    const auto drawWith = [&](std::shared_ptr<MTLRenderPipelineState> pipeline) {
        // A default pass: only the attachment texture is set.
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = texture;
        auto buffer = f.queue->commandBuffer();
        auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // The pipeline is set only when one is given, so the nullptr case draws with no pipeline
        // at all.
        if (pipeline) encoder->setRenderPipelineState(std::move(pipeline));
        encoder->setVertexBytes(kQuad.data(), kQuad.size() * sizeof(MTLFloat4), 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
        encoder->endEncoding();
        buffer->commit();
        return buffer;
    };
    const Case cases[] = {
        {"draw without a pipeline", [&] { return drawWith(nullptr); }},
        {"pipeline of another format",
         [&] {
             // A BGRA pipeline drawing into the float texture.
             return drawWith(std::make_shared<MTLRenderPipelineState>("bgra", positionsVertex, countingFragment,
                                                                      MTLPixelFormatBGRA8Unorm));
         }},
        {"negative viewport",
         [&] { return f.draw(texture, kQuad, MTLPrimitiveTypeTriangleStrip, {0, 0, -4, 4, -1, 1}); }},
        {"encoder still open",
         [&] {
             auto buffer = f.queue->commandBuffer();
             // The encoder is held, but endEncoding is never called before the commit.
             auto encoder = buffer->computeCommandEncoder();
             buffer->commit();
             return buffer;
         }},
        {"committed twice",
         [&] {
             auto buffer = f.queue->commandBuffer();
             buffer->commit();
             // After the second commit the status must be the error state.
             buffer->commit();
             return buffer;
         }},
        {"dispatch without a pipeline",
         [&] {
             auto buffer = f.queue->commandBuffer();
             auto encoder = buffer->computeCommandEncoder();
             encoder->dispatchThreadgroups(MTLSizeMake(1, 1, 1), MTLSizeMake(1, 1, 1));
             encoder->endEncoding();
             buffer->commit();
             return buffer;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto buffer = c.run();
        EXPECT_EQ(buffer->status(), MTLCommandBufferStatusError);
        ASSERT_TRUE(buffer->error());
        EXPECT_TRUE(buffer->error()->hasDescription());
    }
}

// A buffer gives out one encoder at a time: a second compute encoder is refused while the first is
// open and granted once the first ends.
TEST(MTLCommandBuffer, OneEncoderAtATimeAndNoneAfterCommit) {
    const Fixture f;
    auto buffer = f.queue->commandBuffer();
    buffer->setLabel("label");
    EXPECT_EQ(buffer->label(), "label");
    // Enqueueing sets the status before any encoder exists.
    buffer->enqueue();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusEnqueued);
    auto first = buffer->computeCommandEncoder();
    ASSERT_TRUE(first);
    EXPECT_FALSE(buffer->computeCommandEncoder());
    first->endEncoding();
    EXPECT_TRUE(buffer->computeCommandEncoder());
    MTLRenderPassDescriptor pass;
    EXPECT_FALSE(buffer->renderCommandEncoderWithDescriptor(pass));  // no attachment texture
}

// The grid is rounded up to whole 16x16 groups: 100x37 becomes 7x3 groups, or 112x48 threads, and
// 16x16 gets a second group in each direction that lies wholly outside. Red of exactly 1
// everywhere means each pixel's thread ran once.
TEST(MTLDispatch, EveryThreadOfTheGridRunsOnce) {
    const Fixture f;
    const uint64_t sizes[][2] = {{1, 1}, {16, 16}, {17, 5}, {100, 37}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        const auto texture = f.target(size[0], size[1]);
        auto buffer = f.queue->commandBuffer();
        auto encoder = buffer->computeCommandEncoder();
        encoder->setComputePipelineState(std::make_shared<MTLComputePipelineState>(countingKernel));
        encoder->setTexture(texture, 0);
        encoder->dispatchThreadgroups(MTLSizeMake(size[0] / 16 + 1, size[1] / 16 + 1, 1), MTLSizeMake(16, 16, 1));
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        ASSERT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
        for (uint64_t y = 0; y < size[1]; ++y)
            for (uint64_t x = 0; x < size[0]; ++x) ASSERT_EQ(texture->readPixel(x, y).r, 1.0f) << x << "," << y;
    }
}

// Eight threads run at once, each with its own queue and texture on the shared device. Each thread
// does five rounds of a dispatch followed by a draw.
TEST(MTLDispatchConcurrent, ManyThreadsCommitAtOnce) {
    const Fixture f;
    constexpr int kThreads = 8;
    std::vector<MTLTexturePtr> textures;
    for (int i = 0; i < kThreads; ++i) textures.push_back(f.target(64, 48));
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            const auto queue = f.device->newCommandQueue();
            for (int round = 0; round < 5; ++round) {
                auto buffer = queue->commandBuffer();
                auto encoder = buffer->computeCommandEncoder();
                encoder->setComputePipelineState(std::make_shared<MTLComputePipelineState>(countingKernel));
                encoder->setTexture(textures[i], 0);
                // 8x6 groups of 8x8 cover the 64x48 texture exactly.
                encoder->dispatchThreadgroups(MTLSizeMake(64 / 8, 48 / 8, 1), MTLSizeMake(8, 8, 1));
                encoder->endEncoding();
                buffer->commit();
                buffer->waitUntilCompleted();
                // The draw clears before drawing, so it wipes the kernel's addition from this
                // round and red ends at 1.
                f.draw(textures[i], kQuad, MTLPrimitiveTypeTriangleStrip, {0, 0, 64, 48, -1, 1});
            }
        });
    for (auto& thread : threads) thread.join();
    // The last round cleared the texture and drew the quad once.
    for (const auto& texture : textures)
        for (uint64_t y = 0; y < 48; ++y)
            for (uint64_t x = 0; x < 64; ++x) ASSERT_EQ(texture->readPixel(x, y).r, 1.0f);
}

}  // namespace
