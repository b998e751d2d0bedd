// The render calls of the principal: the frame's values go through the bridge of the render
// scale into the engine, the engine's picture goes up into a texture, a compute pass composites
// it over the source into the overlay texture, and a render pass draws the overlay into the
// destination.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Foundation/NSLog.h"
#include "Foundation/StandardOutput.h"
#include "FxMyParaameter.h"
#include "FxPlug/FxImageTile.h"
#include "IntegerConversion.h"
#include "MetalDeviceCache.h"
#include "QorviWatermarkPlugIn.h"
#include "Shaders.h"
#include "TestCellBridge.h"

namespace {

// A failure whose description says what went wrong; the render turns it into its error object.
class RenderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything that the bridge gets for one frame, checked before the first push. The lengths in
// pixels are those of the render scale; `fullSize` keeps the record's own.
struct FrameValues {
    double speed;
    std::optional<std::string> text;
    int32_t fontSize;
    int32_t posXType;
    double posX;
    int32_t posYType;
    double posY;
    int32_t fontSizeScaleSwings;
    double opacity;
    int32_t layout;
    FxMyColor skinColor;
    std::optional<std::string> fonttype;
    double letterSpacing;
    double blobSpacing;
    double fontSizeScale;
    double blobOffsetFactor;
    int32_t rotationType;
    double rotation;
    double strokeWidth;
    FxMyColor strokeColor;
    int32_t width;
    int32_t height;
    int32_t frame;
    TestCellBridge::FullSizeLengths fullSize;
};

template <class T>
T required(const std::optional<T>& member, const char* name) {
    if (!member) throw RenderFailure(std::string("the plug-in state has no value for ") + name);
    return *member;
}

// The integer members reach the bridge as signed 32-bit integers.
int32_t requiredInt32(const std::optional<uint32_t>& member, const char* name) {
    const uint32_t value = required(member, name);
    if (value > static_cast<uint32_t>(INT32_MAX))
        throw RenderFailure(std::string("the plug-in state's ") + name + " (" + std::to_string(value) +
                            ") does not fit a 32-bit signed integer");
    return static_cast<int32_t>(value);
}

// At render scale s the watermark is the full-size watermark scaled by s (a host's half-size
// preview must show the picture of the full-size render), so every length in pixels is
// multiplied by the destination's vertical scale. The font size stays whole and at least 1, so
// that a small mark at a small scale does not vanish; a size of 0 draws nothing at any scale.
int32_t scaledFontSize(int32_t fontSize, double scale) {
    if (fontSize <= 0) return fontSize;
    return std::max(1, qw::saturatingInt32(std::round(fontSize * scale)));
}

FrameValues frameValuesOf(const FxMyParaameter& record, double scale, int32_t width, int32_t height, int32_t frame) {
    const TestCellBridge::FullSizeLengths fullSize{
        requiredInt32(record.fontSize, "fontSize"),
        required(record.letterSpacing, "letterSpacing"),
        required(record.blobSpacing, "blobSpacing"),
        required(record.strokeWidth, "strokeWidth"),
    };
    return FrameValues{
        required(record.speed, "speed"),
        record.text,
        scaledFontSize(fullSize.fontSize, scale),
        requiredInt32(record.posXType, "posXType"),
        required(record.posX, "posX"),
        requiredInt32(record.posYType, "posYType"),
        required(record.posY, "posY"),
        requiredInt32(record.fontSizeScaleSwings, "fontSizeScaleSwings"),
        required(record.opacity, "opacity"),
        requiredInt32(record.layout, "layout"),
        required(record.skinColor, "skinColor"),
        record.fonttype,
        fullSize.letterSpacing * scale,
        fullSize.blobSpacing * scale,
        required(record.fontSizeScale, "fontSizeScale"),
        required(record.blobOffsetFactor, "blobOffsetFactor"),
        requiredInt32(record.rotationType, "rotationType"),
        required(record.rotation, "rotation"),
        fullSize.strokeWidth * scale,
        required(record.strokeColor, "strokeColor"),
        width,
        height,
        frame,
        fullSize,
    };
}

// The frame's values go into the bridge in exactly this order.
struct BridgePush {
    const char* selector;
    void (*push)(TestCellBridge& bridge, const FrameValues& values);
};
const BridgePush kBridgePushes[] = {
    {"setSpeed:", [](TestCellBridge& b, const FrameValues& v) { b.setSpeed(v.speed); }},
    {"setText:", [](TestCellBridge& b, const FrameValues& v) { b.setText(v.text); }},
    {"setfontSize:", [](TestCellBridge& b, const FrameValues& v) { b.setfontSize(v.fontSize); }},
    {"setPosX:value:", [](TestCellBridge& b, const FrameValues& v) { b.setPosX(v.posXType, v.posX); }},
    {"setPosY:value:", [](TestCellBridge& b, const FrameValues& v) { b.setPosY(v.posYType, v.posY); }},
    // The swing's value is always 1.0: only its motion comes from the record.
    {"setFontSizeScaleSwings:value:",
     [](TestCellBridge& b, const FrameValues& v) { b.setFontSizeScaleSwings(v.fontSizeScaleSwings, 1.0); }},
    {"setOpacity:", [](TestCellBridge& b, const FrameValues& v) { b.setOpacity(v.opacity); }},
    {"setLayout:", [](TestCellBridge& b, const FrameValues& v) { b.setLayout(v.layout); }},
    {"setColor:g:b:a:",
     [](TestCellBridge& b, const FrameValues& v) {
         const FxMyColor& c = v.skinColor;
         b.setColor(c.redComponent, c.greenComponent, c.blueComponent, c.alphaComponent);
     }},
    {"setfontName:", [](TestCellBridge& b, const FrameValues& v) { b.setfontName(v.fonttype); }},
    {"setLetterSpacing:", [](TestCellBridge& b, const FrameValues& v) { b.setLetterSpacing(v.letterSpacing); }},
    {"setBlobSpacing:", [](TestCellBridge& b, const FrameValues& v) { b.setBlobSpacing(v.blobSpacing); }},
    {"setFontSizeScale:", [](TestCellBridge& b, const FrameValues& v) { b.setFontSizeScale(v.fontSizeScale); }},
    {"setBlobOffsetFactor:",
     [](TestCellBridge& b, const FrameValues& v) { b.setBlobOffsetFactor(v.blobOffsetFactor); }},
    {"setRotation:value:", [](TestCellBridge& b, const FrameValues& v) { b.setRotation(v.rotationType, v.rotation); }},
    {"setStrokeWidth:", [](TestCellBridge& b, const FrameValues& v) { b.setStrokeWidth(v.strokeWidth); }},
    {"setStrokeColor:g:b:a:",
     [](TestCellBridge& b, const FrameValues& v) {
         const FxMyColor& c = v.strokeColor;
         b.setStrokeColor(c.redComponent, c.greenComponent, c.blueComponent, c.alphaComponent);
     }},
    {"setWidth:", [](TestCellBridge& b, const FrameValues& v) { b.setWidth(v.width); }},
    {"setHeight:", [](TestCellBridge& b, const FrameValues& v) { b.setHeight(v.height); }},
    {"setFrame:", [](TestCellBridge& b, const FrameValues& v) { b.setFrame(v.frame); }},
};

// The time in seconds times 30, truncated toward zero; it must be finite and fit 32 bits.
int32_t frameIndexOf(CMTime time) {
    const double frame = CMTimeGetSeconds(time) * 30.0;
    if (!std::isfinite(frame)) throw RenderFailure("the render time is not a finite time");
    if (frame <= -2147483649.0 || frame >= 2147483648.0)
        throw RenderFailure("the frame index of the render time (" + MetalDeviceCache::shortestDecimal(frame) +
                            ") does not fit a 32-bit signed integer");
    return static_cast<int32_t>(frame);
}

// Holds the pooled queue for the render and gives it back on every way out. A pooled buffer that
// was enqueued but not committed is committed empty first, so that the queue never keeps a
// buffer that blocks the ones after it.
class PooledQueue {
public:
    PooledQueue(MetalDeviceCache& cache, MTLCommandQueuePtr queue) : cache_(cache), queue_(std::move(queue)) {}
    ~PooledQueue() {
        if (buffer_ && buffer_->status() < MTLCommandBufferStatusCommitted) buffer_->commit();
        cache_.returnQueueToOwner(queue_);
    }
    PooledQueue(const PooledQueue&) = delete;
    PooledQueue& operator=(const PooledQueue&) = delete;

    const MTLCommandQueuePtr& queue() const { return queue_; }
    void setBuffer(MTLCommandBufferPtr buffer) { buffer_ = std::move(buffer); }

private:
    MetalDeviceCache& cache_;
    MTLCommandQueuePtr queue_;
    MTLCommandBufferPtr buffer_;
};

std::string hex(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

NSErrorPtr failure(const std::string& description) { return NSError::withDescription(description); }

NSErrorPtr errorOr(const NSErrorPtr& error, const std::string& description) {
    return error ? error : failure(description);
}

// The render's steps; the error object of the failure, or nothing after a complete render.
NSErrorPtr renderFrame(MetalDeviceCache& cache, const std::shared_ptr<FxImageTile>& destinationImage,
                       const FxImageTileList& sourceImages, const FxPluginState& pluginState, CMTime renderTime) {
    if (!destinationImage) return failure("there is no destination image");
    // 1. Diagnostic line.
    writeLineToStandardOutput(MetalDeviceCache::shortestDecimal(destinationImage->scaleX()) + " " +
                              MetalDeviceCache::shortestDecimal(destinationImage->scaleY()) + " 宽高2");

    // 2. The record: the defaults unless the state decodes.
    FxMyParaameter record = FxMyParaameter::defaultParameters();
    if (pluginState) {
        try {
            record = FxMyParaameter::decodeState(*pluginState);
        } catch (const std::exception& error) {
            writeLineToStandardOutput(std::string("解码失败: ") + error.what());
        }
    }
    // 3. Diagnostic line.
    writeLineToStandardOutput(record.text.value_or("(null)") + " 内容");

    if (sourceImages.empty() || !sourceImages.front()) return failure("there is no source image");
    const std::shared_ptr<FxImageTile>& source = sourceImages.front();
    if (!destinationImage->ioSurface()) return failure("the destination tile has no IOSurface");

    // 4. The tile's pixel format.
    const MTLPixelFormat tileFormat = QorviWatermarkPlugIn::pixelFormatOfTile(*destinationImage);

    const FxRect tile = destinationImage->tilePixelBounds();
    const int64_t tileWidth = int64_t{tile.right} - tile.left;
    const int64_t tileHeight = int64_t{tile.top} - tile.bottom;
    if (tileWidth < 0 || tileHeight < 0)
        return failure("the destination tile has a negative size (" + std::to_string(tileWidth) + " x " +
                       std::to_string(tileHeight) + ")");
    const int32_t frame = frameIndexOf(renderTime);
    const double lengthScale = destinationImage->scaleY();
    if (!(std::isfinite(lengthScale) && lengthScale > 0))
        return failure("the destination's vertical scale (" + MetalDeviceCache::shortestDecimal(lengthScale) +
                       ") is not a positive number");

    // 5. A pooled queue, given back on every way out from here on.
    const uint64_t sourceID = source->deviceRegistryID();
    MTLCommandQueuePtr queue = cache.commandQueueFor(sourceID, tileFormat);
    if (!queue)
        return failure("no free command queue for the GPU " + hex(sourceID) + " at pixel format " +
                       std::to_string(static_cast<uint64_t>(tileFormat)));
    PooledQueue pooled(cache, queue);

    // 6. The pooled command buffer, enqueued now and committed in step 17.
    const MTLCommandBufferPtr commandBuffer = queue->commandBuffer();
    if (!commandBuffer) return failure("the pooled command queue made no command buffer");
    pooled.setBuffer(commandBuffer);
    commandBuffer->setLabel("QorviWatermark Command Buffer");
    commandBuffer->enqueue();

    // 7. The input texture; it may be absent and is bound as it is.
    const MTLDevicePtr sourceDevice = cache.deviceForRegistryID(sourceID);
    const MTLTexturePtr inputTexture = source->metalTextureForDevice(sourceDevice);

    // 8. The destination texture. Without a destination GPU the render ends as in step 12, before
    // the engine is asked for anything.
    const MTLDevicePtr destinationDevice = cache.deviceForRegistryID(destinationImage->deviceRegistryID());
    if (!destinationDevice) {
        writeLineToStandardOutput("获取GPU失败");
        return std::make_shared<NSError>();
    }
    const MTLTexturePtr destinationTexture = destinationImage->metalTextureForDevice(destinationDevice);
    if (!destinationTexture) return failure("the destination image gave no texture");
    const auto width = static_cast<int32_t>(destinationTexture->width());
    const auto height = static_cast<int32_t>(destinationTexture->height());
    if (!sourceDevice) return failure("there is no GPU " + hex(sourceID) + " for the source image");

    // 9. The bridge of the render scale.
    const std::shared_ptr<TestCellBridge> bridge =
        cache.bridgeForScale(destinationImage->scaleX(), destinationImage->scaleY());

    // 10 and 11. The bridge serves this render alone from the first push to the upload.
    const FrameValues values = frameValuesOf(record, lengthScale, width, height, frame);
    MTLTexturePtr watermarkTexture;
    {
        const std::lock_guard bridgeLock(cache.lockOf(bridge));
        for (const BridgePush& push : kBridgePushes) {
            try {
                push.push(*bridge, values);
            } catch (const std::exception& error) {
                throw RenderFailure(std::string("the watermark engine failed in ") + push.selector + " " +
                                    error.what());
            }
        }
        bridge->setFullSizeLengths(values.fullSize);
        const int32_t w = bridge->width();
        const int32_t h = bridge->height();
        const uint8_t* pixels = bridge->pixelData();
        if (!pixels) return failure("the watermark engine gave no pixel data");

        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            MTLPixelFormatBGRA8Unorm, static_cast<uint64_t>(std::max(w, 0)), static_cast<uint64_t>(std::max(h, 0)),
            false);
        descriptor.usage = MTLTextureUsageShaderRead;
        watermarkTexture = sourceDevice->newTextureWithDescriptor(descriptor);
        if (!watermarkTexture)
            return failure("the watermark texture of " + std::to_string(w) + " x " + std::to_string(h) +
                           " pixels was not made");
        if (!watermarkTexture->replaceRegion(MTLRegionMake2D(0, 0, static_cast<uint64_t>(w), static_cast<uint64_t>(h)),
                                             0, pixels, static_cast<uint64_t>(w) * 4))
            return failure("the watermark could not be uploaded");
    }

    // 12 was settled in step 8. 13. The kernel's library, from the service bundle.
    NSErrorPtr libraryError;
    const std::shared_ptr<MTLLibrary> library =
        destinationDevice->newDefaultLibraryWithBundle(serviceBundle(), &libraryError);
    if (!library) return errorOr(libraryError, "the shader library could not be loaded");

    // 14. The overlay texture.
    MTLTextureDescriptor overlayDescriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        tileFormat, static_cast<uint64_t>(width), static_cast<uint64_t>(height), false);
    overlayDescriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite;
    const MTLTexturePtr overlayTexture = sourceDevice->newTextureWithDescriptor(overlayDescriptor);
    if (!overlayTexture) return failure("the overlay texture was not made");

    // 15. The compute pass, on a queue of its own.
    const std::shared_ptr<MTLFunction> kernel = library->newFunctionWithName("watermarkOverlay");
    if (!kernel) return failure("the shader library has no kernel function \"watermarkOverlay\"");
    NSErrorPtr pipelineError;
    const std::shared_ptr<MTLComputePipelineState> computePipeline =
        sourceDevice->newComputePipelineStateWithFunction(kernel, &pipelineError);
    if (!computePipeline) return errorOr(pipelineError, "the compute pipeline was not built");
    const MTLCommandQueuePtr computeQueue = sourceDevice->newCommandQueue();
    if (!computeQueue) return failure("the GPU made no command queue for the compute pass");
    const MTLCommandBufferPtr computeBuffer = computeQueue->commandBuffer();
    if (!computeBuffer) return failure("the compute pass got no command buffer");
    const std::shared_ptr<MTLComputeCommandEncoder> computeEncoder = computeBuffer->computeCommandEncoder();
    if (!computeEncoder) return failure("the compute pass got no encoder");
    computeEncoder->setComputePipelineState(computePipeline);
    computeEncoder->setTexture(inputTexture, 0);
    computeEncoder->setTexture(watermarkTexture, 1);
    computeEncoder->setTexture(overlayTexture, 2);
    computeEncoder->dispatchThreadgroups(
        MTLSizeMake(static_cast<uint64_t>(width / 16 + 1), static_cast<uint64_t>(height / 16 + 1), 1),
        MTLSizeMake(16, 16, 1));
    computeEncoder->endEncoding();
    computeBuffer->commit();
    computeBuffer->waitUntilCompleted();
    if (computeBuffer->status() == MTLCommandBufferStatusError)
        return errorOr(computeBuffer->error(), "the compute pass failed");

    // 16. The render pass on the pooled buffer. The pipeline comes first, so that nothing can fail
    // once the pass has begun.
    const std::shared_ptr<MTLRenderPipelineState> renderPipeline = cache.renderPipelineFor(sourceID, tileFormat);
    if (!renderPipeline)
        return failure("no render pipeline for the GPU " + hex(sourceID) + " at pixel format " +
                       std::to_string(static_cast<uint64_t>(tileFormat)));
    MTLRenderPassDescriptor pass = MTLRenderPassDescriptor::renderPassDescriptor();
    pass.colorAttachments[0].texture = destinationTexture;
    pass.colorAttachments[0].clearColor = MTLClearColorMake(1.0, 0.5, 0.0, 1.0);
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    const std::shared_ptr<MTLRenderCommandEncoder> renderEncoder =
        commandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (!renderEncoder) return failure("the render pass got no encoder");

    const float halfWidth = static_cast<float>(tileWidth) / 2.0f;
    const float halfHeight = static_cast<float>(tileHeight) / 2.0f;
    const Vertex2D quad[4] = {
        {{halfWidth, -halfHeight}, {1.0f, 1.0f}},
        {{-halfWidth, -halfHeight}, {0.0f, 1.0f}},
        {{halfWidth, halfHeight}, {1.0f, 0.0f}},
        {{-halfWidth, halfHeight}, {0.0f, 0.0f}},
    };
    const uint32_t viewportSize[2] = {static_cast<uint32_t>(tileWidth), static_cast<uint32_t>(tileHeight)};
    const float fragmentConstant = 1.0f;
    renderEncoder->setViewport(
        MTLViewport{0.0, 0.0, static_cast<double>(tileWidth), static_cast<double>(tileHeight), -1.0, 1.0});
    renderEncoder->setRenderPipelineState(renderPipeline);
    renderEncoder->setVertexBytes(quad, sizeof quad, 0);
    renderEncoder->setVertexBytes(viewportSize, sizeof viewportSize, 1);
    renderEncoder->setFragmentTexture(overlayTexture, 0);
    renderEncoder->setFragmentBytes(&fragmentConstant, sizeof fragmentConstant, 0);
    renderEncoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    renderEncoder->endEncoding();

    // 17. Both passes complete before the call returns.
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    if (commandBuffer->status() == MTLCommandBufferStatusError)
        return errorOr(commandBuffer->error(), "the render pass failed");
    // 18. The pooled queue goes back as `pooled` ends.
    return nullptr;
}

}  // namespace

bool QorviWatermarkPlugIn::destinationImageRect(FxRect* destinationImageRect, const FxImageTileList& sourceImages,
                                                const std::shared_ptr<FxImageTile>&, const FxPluginState&, CMTime,
                                                NSErrorPtr* error) {
    if (sourceImages.empty() || !sourceImages.front()) {
        NSSetError(error, failure("there is no source image"));
        return false;
    }
    if (destinationImageRect) *destinationImageRect = sourceImages.front()->imagePixelBounds();
    return true;
}

bool QorviWatermarkPlugIn::sourceTileRect(FxRect* sourceTileRect, uint32_t, const FxImageTileList&,
                                          const FxRect& destinationTileRect, const std::shared_ptr<FxImageTile>&,
                                          const FxPluginState&, CMTime, NSErrorPtr*) {
    if (sourceTileRect) *sourceTileRect = destinationTileRect;
    return true;
}

bool QorviWatermarkPlugIn::renderDestinationImage(const std::shared_ptr<FxImageTile>& destinationImage,
                                                  const FxImageTileList& sourceImages,
                                                  const FxPluginState& pluginState, CMTime renderTime,
                                                  NSErrorPtr* error) {
    NSErrorPtr result;
    try {
        result = renderFrame(cache_, destinationImage, sourceImages, pluginState, renderTime);
    } catch (const RenderFailure& failed) {
        result = failure(failed.what());
    } catch (const std::exception& failed) {
        result = failure(std::string("the render failed: ") + failed.what());
    } catch (...) {
        result = failure("the render failed for an unknown reason");
    }
    if (!result) return true;
    NSSetError(error, std::move(result));
    return false;
}

MTLPixelFormat QorviWatermarkPlugIn::pixelFormatOfTile(const FxImageTile& tile) {
    struct KnownFormat {
        OSType surfaceFormat;
        MTLPixelFormat metalFormat;
    };
    static constexpr KnownFormat kKnownFormats[] = {
        {kCVPixelFormatType_128RGBAFloat, MTLPixelFormatRGBA32Float},
        {kCVPixelFormatType_32BGRA, MTLPixelFormatBGRA8Unorm},
    };
    const OSType code = tile.ioSurface() ? tile.ioSurface()->pixelFormat() : 0;
    for (const KnownFormat& format : kKnownFormats)
        if (format.surfaceFormat == code) return format.metalFormat;
    char line[64];
    std::snprintf(line, sizeof line, "Got an unexpected pixel format in the IOSurface: 0x%08x", code);
    NSLog(line);
    return MTLPixelFormatRGBA16Float;
}
