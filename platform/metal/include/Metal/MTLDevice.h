// The GPUs of the system: CPU devices of our own, each with a 64-bit registry ID. The process has
// one device by default; tests add more (a device whose command-queue budget is small, one whose
// pipelines fail to build, several with one registry ID).
//
//   auto device = MTLCreateSystemDefaultDevice();
//   auto queue = device->newCommandQueue();
//   auto texture = device->newTextureWithDescriptor(
//       MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 64, 32, false));
//   NSErrorPtr error;
//   auto library = device->newDefaultLibraryWithBundle(bundle, &error);   // see MTLLibrary.h
//
// Work committed to a device runs on the CPU: compute dispatches and draws spread their
// threadgroups or rows over a worker pool of as many threads as the machine has cores (at most 8).
// Devices, their lists and every factory here may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Metal/MTLTypes.h"

class NSBundle;
class IOSurface;
class MTLCommandQueue;
class MTLTexture;
struct MTLTextureDescriptor;
class MTLLibrary;
class MTLFunction;
class MTLComputePipelineState;
class MTLRenderPipelineState;
struct MTLRenderPipelineDescriptor;

// What a device is like. The defaults describe an ordinary device.
struct MTLDeviceDescription {
    uint64_t registryID = 0;
    std::string name = "Qorvi CPU Device";
    // How many command queues may be alive at once; nothing: no limit.
    std::optional<size_t> maxCommandQueues;
    // Every compute and render pipeline build fails with an error.
    bool failsPipelineBuilds = false;
};

class MTLDevice : public std::enable_shared_from_this<MTLDevice> {
public:
    explicit MTLDevice(MTLDeviceDescription description);
    ~MTLDevice();
    MTLDevice(const MTLDevice&) = delete;
    MTLDevice& operator=(const MTLDevice&) = delete;

    uint64_t registryID() const { return description_.registryID; }
    const std::string& name() const { return description_.name; }

    // Nothing when the device's queue budget is spent.
    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    // Nothing for a width or height of 0 or above 16384, or a format other than 80, 115 and 125.
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    // A texture over the surface's own memory (no copy); the descriptor's format must match the
    // surface's bytes per pixel and its size must fit in the surface.
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor,
                                                         std::shared_ptr<IOSurface> surface, size_t plane);
    // The functions registered for the bundle's path (MTLLibrary.h); an error when there are none.
    std::shared_ptr<MTLLibrary> newDefaultLibraryWithBundle(const std::shared_ptr<NSBundle>& bundle,
                                                            NSErrorPtr* error);
    // Fails with an error when a function is missing or of the wrong kind, the colour attachment
    // has no supported format, or the device fails its pipeline builds.
    std::shared_ptr<MTLRenderPipelineState> newRenderPipelineStateWithDescriptor(
        const MTLRenderPipelineDescriptor& descriptor, NSErrorPtr* error);
    std::shared_ptr<MTLComputePipelineState> newComputePipelineStateWithFunction(
        const std::shared_ptr<MTLFunction>& function, NSErrorPtr* error);

private:
    friend class MTLCommandQueue;

    const MTLDeviceDescription description_;
    std::shared_ptr<std::atomic<size_t>> liveQueues_;  // shared with the queues it made
};

using MTLDevicePtr = std::shared_ptr<MTLDevice>;

// The registry ID of the device every process starts with.
inline constexpr uint64_t kMTLDefaultDeviceRegistryID = 0x100000a1e;

// Every device of the system, in the system's order (the default device first).
std::vector<MTLDevicePtr> MTLCopyAllDevices();
// The first device of the system; nothing when the system has none.
MTLDevicePtr MTLCreateSystemDefaultDevice();

// Adds a device at the end of the system's list and returns it; several may share one ID.
MTLDevicePtr MTLAddDevice(MTLDeviceDescription description);
// Takes that very device off the system's list (objects made on it keep working).
void MTLRemoveDevice(const MTLDevicePtr& device);
