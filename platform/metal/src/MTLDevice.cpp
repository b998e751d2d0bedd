/*
 * Keeps a process-wide list of devices behind a mutex. Each device creates command queues,
 * textures, libraries and pipeline states after checking their inputs. Any failure returns null;
 * for libraries and pipelines it also sets an NSError of the library domain through the error
 * out-parameter. Pipeline builds take the function's body out of its variant and turn the wrapped
 * kernel-run and opaque-fragment forms into flags the pipeline state keeps. Queues receive the
 * device's shared counter of live queues, which newCommandQueue raises before making each one.
 */
#include "Metal/MTLDevice.h"

#include <algorithm>
#include <mutex>

#include "Foundation/NSBundle.h"
#include "IOSurface/IOSurface.h"
#include "MTLLibraryRegistry.h"
#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLComputeCommandEncoder.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLRenderCommandEncoder.h"
#include "Metal/MTLTexture.h"

namespace {

constexpr uint64_t kMaximumTextureDimension = 16384;
constexpr const char* kLibraryErrorDomain = "MTLLibraryErrorDomain";
constexpr int64_t kLibraryErrorFileNotFound = 6;
constexpr int64_t kPipelineErrorInternal = 1;
constexpr int64_t kPipelineErrorInvalidInput = 3;

// The process-wide device list; every read and change takes lock.
struct SystemDevices {
    std::mutex lock;
    std::vector<MTLDevicePtr> devices;
};

SystemDevices& systemDevices() {
    // Never deleted, so it stays usable during static destruction; it starts with one device
    // carrying the default registry ID.
    static SystemDevices* const system = [] {
        auto* created = new SystemDevices;
        MTLDeviceDescription description;
        description.registryID = kMTLDefaultDeviceRegistryID;
        created->devices.push_back(std::make_shared<MTLDevice>(description));
        return created;
    }();
    return *system;
}

// Libraries and the pipeline builds from their functions report errors of the library domain.
NSErrorPtr libraryError(int64_t code, std::string description) {
    return std::make_shared<NSError>(kLibraryErrorDomain, code, std::move(description));
}

// Accepts only single-level 2D textures of depth 1, with sides from 1 to 16384 and a format whose
// pixel size is known.
bool validDescriptor(const MTLTextureDescriptor& descriptor) {
    return descriptor.textureType == MTLTextureType2D && descriptor.depth == 1 && descriptor.mipmapLevelCount == 1 &&
           descriptor.width >= 1 && descriptor.height >= 1 && descriptor.width <= kMaximumTextureDimension &&
           descriptor.height <= kMaximumTextureDimension && MTLPixelFormatBytesPerPixel(descriptor.pixelFormat);
}

// The body of a function of the wanted kind, or an error naming what is wrong.
template <class Body>
const Body* functionOfKind(const std::shared_ptr<MTLFunction>& function, const char* role, NSErrorPtr* error) {
    if (!function) {
        NSSetError(error, libraryError(kPipelineErrorInvalidInput, std::string("no ") + role + " function"));
        return nullptr;
    }
    const Body* body = std::get_if<Body>(&function->body());
    if (!body || !*body) {
        NSSetError(error, libraryError(kPipelineErrorInvalidInput,
                                       "function \"" + function->name() + "\" is not a " + role + " function"));
        return nullptr;
    }
    return body;
}

// The same for a kind that may also come wrapped (an MTLKernelRunFunction for a kernel, say);
// `wrapped` tells which it was.
template <class Body, class Wrapped>
const Body* functionOfKind(const std::shared_ptr<MTLFunction>& function, const char* role, NSErrorPtr* error,
                           bool* wrapped) {
    // A wrapped form with an empty body is not taken as wrapped; the plain lookup then finds no
    // Body alternative and reports "is not a kernel function", or the fragment equivalent.
    const auto* outer = function ? std::get_if<Wrapped>(&function->body()) : nullptr;
    *wrapped = outer && outer->body;
    return *wrapped ? &outer->body : functionOfKind<Body>(function, role, error);
}

}  // namespace

MTLDevice::MTLDevice(MTLDeviceDescription description)
    : description_(std::move(description)), liveQueues_(std::make_shared<std::atomic<size_t>>(0)) {}

MTLDevice::~MTLDevice() = default;

// The compare-exchange reloads live on failure and rechecks the cap, so concurrent callers cannot
// push the count past maxCommandQueues; with a cap of 2 and 2 live queues, null is returned. An
// unset cap means no limit.
std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue() {
    size_t live = liveQueues_->load();
    do {
        if (description_.maxCommandQueues && live >= *description_.maxCommandQueues) return nullptr;
    } while (!liveQueues_->compare_exchange_weak(live, live + 1));
    return std::make_shared<MTLCommandQueue>(shared_from_this(), liveQueues_);
}

std::shared_ptr<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& descriptor) {
    if (!validDescriptor(descriptor)) return nullptr;
    return std::make_shared<MTLTexture>(descriptor, registryID());
}

std::shared_ptr<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& descriptor,
                                                                std::shared_ptr<IOSurface> surface, size_t plane) {
    // The texture uses the surface's memory, so only plane 0 is accepted, the format's pixel size
    // must equal the surface's element size, and the texture must fit inside the surface.
    if (!surface || plane != 0 || !validDescriptor(descriptor)) return nullptr;
    if (MTLPixelFormatBytesPerPixel(descriptor.pixelFormat) != surface->bytesPerElement() ||
        descriptor.width > surface->width() || descriptor.height > surface->height())
        return nullptr;
    return std::make_shared<MTLTexture>(descriptor, registryID(), std::move(surface));
}

std::shared_ptr<MTLLibrary> MTLDevice::newDefaultLibraryWithBundle(const std::shared_ptr<NSBundle>& bundle,
                                                                   NSErrorPtr* error) {
    if (!bundle) {
        NSSetError(error, libraryError(kLibraryErrorFileNotFound, "no bundle to load a default library from"));
        return nullptr;
    }
    // The bundle path is the key into the registry that MTLRegisterLibraryFunction fills; a path
    // with nothing registered yields an empty list and a file-not-found error.
    std::vector<std::shared_ptr<MTLFunction>> functions = mtl_detail::registeredFunctions(bundle->bundlePath());
    if (functions.empty()) {
        NSSetError(error, libraryError(kLibraryErrorFileNotFound,
                                       "no default library in the bundle at " + bundle->bundlePath()));
        return nullptr;
    }
    return std::make_shared<MTLLibrary>(std::move(functions));
}

std::shared_ptr<MTLRenderPipelineState> MTLDevice::newRenderPipelineStateWithDescriptor(
    const MTLRenderPipelineDescriptor& descriptor, NSErrorPtr* error) {
    const auto* vertex = functionOfKind<MTLVertexFunction>(descriptor.vertexFunction, "vertex", error);
    if (!vertex) return nullptr;
    bool opaque = false;
    // opaque ends up true only when the fragment function came wrapped as
    // MTLOpaqueFragmentFunction; it is stored in the pipeline state.
    const auto* fragment = functionOfKind<MTLFragmentFunction, MTLOpaqueFragmentFunction>(
        descriptor.fragmentFunction, "fragment", error, &opaque);
    if (!fragment) return nullptr;
    // Only colour attachment 0 is used; a format without a known pixel size is refused.
    const MTLPixelFormat format = descriptor.colorAttachments[0].pixelFormat;
    if (!MTLPixelFormatBytesPerPixel(format)) {
        NSSetError(error, libraryError(kPipelineErrorInvalidInput,
                                       "colour attachment 0 has no supported pixel format (" +
                                           std::to_string(static_cast<uint64_t>(format)) + ")"));
        return nullptr;
    }
    // Checked after the inputs, so on a failing device bad input is still reported as invalid
    // input, not as an internal error.
    if (description_.failsPipelineBuilds) {
        NSSetError(error, libraryError(kPipelineErrorInternal, "the device could not build the render pipeline \"" +
                                                                   descriptor.label + "\""));
        return nullptr;
    }
    return std::make_shared<MTLRenderPipelineState>(descriptor.label, *vertex, *fragment, format, opaque);
}

std::shared_ptr<MTLComputePipelineState> MTLDevice::newComputePipelineStateWithFunction(
    const std::shared_ptr<MTLFunction>& function, NSErrorPtr* error) {
    bool runsRows = false;
    const auto* kernel = functionOfKind<MTLKernelFunction, MTLKernelRunFunction>(function, "kernel", error, &runsRows);
    if (!kernel) return nullptr;
    if (description_.failsPipelineBuilds) {
        NSSetError(error, libraryError(kPipelineErrorInternal, "the device could not build the compute pipeline"));
        return nullptr;
    }
    // A row kernel is wrapped again so the pipeline state can report that it runs once per row of
    // threadgroups.
    return runsRows ? std::make_shared<MTLComputePipelineState>(MTLKernelRunFunction{*kernel})
                    : std::make_shared<MTLComputePipelineState>(*kernel);
}

std::vector<MTLDevicePtr> MTLCopyAllDevices() {
    SystemDevices& system = systemDevices();
    const std::lock_guard guard(system.lock);
    // Returns a copy of the list, taken under the lock.
    return system.devices;
}

MTLDevicePtr MTLCreateSystemDefaultDevice() {
    SystemDevices& system = systemDevices();
    const std::lock_guard guard(system.lock);
    // The default is whichever device is first in the list; once it is removed, the next remaining
    // one takes its place, and an empty list gives null.
    return system.devices.empty() ? nullptr : system.devices.front();
}

MTLDevicePtr MTLAddDevice(MTLDeviceDescription description) {
    auto device = std::make_shared<MTLDevice>(std::move(description));
    SystemDevices& system = systemDevices();
    const std::lock_guard guard(system.lock);
    system.devices.push_back(device);
    return device;
}

void MTLRemoveDevice(const MTLDevicePtr& device) {
    SystemDevices& system = systemDevices();
    const std::lock_guard guard(system.lock);
    // Drops every list entry equal to this pointer; the device lives on while anyone else still
    // holds it.
    std::erase(system.devices, device);
}
