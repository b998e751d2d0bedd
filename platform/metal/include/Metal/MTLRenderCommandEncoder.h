// Render pipelines, render passes and render encoders.
//
//   MTLRenderPipelineDescriptor descriptor;
//   descriptor.label = "Pipeline";
//   descriptor.vertexFunction = library->newFunctionWithName("vertexShader");
//   descriptor.fragmentFunction = library->newFunctionWithName("fragmentShader");
//   descriptor.colorAttachments[0].pixelFormat = MTLPixelFormatBGRA8Unorm;
//   auto pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
//
//   MTLRenderPassDescriptor pass = MTLRenderPassDescriptor::renderPassDescriptor();
//   pass.colorAttachments[0].texture = destination;
//   pass.colorAttachments[0].loadAction = MTLLoadActionClear;
//   pass.colorAttachments[0].clearColor = MTLClearColorMake(1.0, 0.5, 0.0, 1.0);
//   auto encoder = buffer->renderCommandEncoderWithDescriptor(pass);
//   encoder->setViewport({0, 0, w, h, -1.0, 1.0});
//   encoder->setRenderPipelineState(pipeline);
//   encoder->setVertexBytes(quad, sizeof quad, 0);
//   encoder->setFragmentTexture(texture, 0);
//   encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
//   encoder->endEncoding();
//
// Draws rasterise triangles (lists and strips) into colour attachment 0: a pixel belongs to a
// triangle when its centre lies inside it; a centre on an edge shared by two triangles belongs to
// exactly one of them. Window coordinates put y = 0 at the top row, as clip-space y = 1 maps to the
// viewport's top. Rows are shaded in parallel on the worker pool. A pass's clear is done by its
// first draw, each band of rows just before the band is shaded (or at the end of a pass without a
// draw); under an opaque fragment function (MTLLibrary.h) the pixels the draw covers are left out
// of it, since the draw overwrites every one of them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Metal/MTLLibrary.h"
#include "Metal/MTLTypes.h"

class MTLCommandBuffer;
class MTLTexture;

struct MTLRenderPipelineColorAttachmentDescriptor {
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
};

struct MTLRenderPipelineDescriptor {
    std::string label;
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    std::array<MTLRenderPipelineColorAttachmentDescriptor, 8> colorAttachments;
};

class MTLRenderPipelineState {
public:
    // `opaqueFragment`: the fragment function came as an MTLOpaqueFragmentFunction.
    MTLRenderPipelineState(std::string label, MTLVertexFunction vertex, MTLFragmentFunction fragment,
                           MTLPixelFormat colorPixelFormat, bool opaqueFragment = false)
        : label_(std::move(label)), vertex_(std::move(vertex)), fragment_(std::move(fragment)),
          colorPixelFormat_(colorPixelFormat), opaqueFragment_(opaqueFragment) {}
    const std::string& label() const { return label_; }
    const MTLVertexFunction& vertexFunction() const { return vertex_; }
    const MTLFragmentFunction& fragmentFunction() const { return fragment_; }
    MTLPixelFormat colorPixelFormat() const { return colorPixelFormat_; }
    bool opaqueFragment() const { return opaqueFragment_; }

private:
    std::string label_;
    MTLVertexFunction vertex_;
    MTLFragmentFunction fragment_;
    MTLPixelFormat colorPixelFormat_;
    bool opaqueFragment_;
};

struct MTLRenderPassColorAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionStore;
    MTLClearColor clearColor = MTLClearColorMake(0.0, 0.0, 0.0, 1.0);
};

struct MTLRenderPassDescriptor {
    std::array<MTLRenderPassColorAttachmentDescriptor, 8> colorAttachments;
    static MTLRenderPassDescriptor renderPassDescriptor() { return {}; }
};

class MTLRenderCommandEncoder {
public:
    MTLRenderCommandEncoder(std::shared_ptr<MTLCommandBuffer> buffer, MTLRenderPassColorAttachmentDescriptor attachment);
    MTLRenderCommandEncoder(const MTLRenderCommandEncoder&) = delete;
    MTLRenderCommandEncoder& operator=(const MTLRenderCommandEncoder&) = delete;

    void setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> pipeline) { pipeline_ = std::move(pipeline); }
    void setViewport(MTLViewport viewport) { viewport_ = viewport; }
    void setVertexBytes(const void* bytes, size_t length, size_t index) {
        vertexBindings_.setBytes(bytes, length, index);
    }
    void setFragmentBytes(const void* bytes, size_t length, size_t index) {
        fragmentBindings_.setBytes(bytes, length, index);
    }
    void setFragmentTexture(std::shared_ptr<MTLTexture> texture, size_t index) {
        fragmentBindings_.setTexture(std::move(texture), index);
    }
    // A draw without a pipeline, with a pipeline of another colour format than the attachment's,
    // or with a viewport that is negative or not finite makes the buffer fail.
    void drawPrimitives(MTLPrimitiveType primitiveType, uint64_t vertexStart, uint64_t vertexCount);
    void endEncoding();

private:
    std::shared_ptr<MTLCommandBuffer> buffer_;
    std::shared_ptr<MTLTexture> target_;
    std::shared_ptr<MTLRenderPipelineState> pipeline_;
    MTLViewport viewport_;
    MTLStageBindings vertexBindings_;
    MTLStageBindings fragmentBindings_;
    // The pass's clear until a draw or the end of the pass does it.
    std::optional<MTLClearColor> pendingClear_;
    bool ended_ = false;
};
