// The service's one store of the GPU objects that every frame needs again: per GPU and pixel
// format a render pipeline and a pool of five command queues (MetalDeviceCacheItem), and per
// render scale one engine bridge whose animation runs on from frame to frame.
//
//   MetalDeviceCache& cache = MetalDeviceCache::shared();
//   MTLCommandQueuePtr queue = cache.commandQueueFor(registryID, MTLPixelFormatBGRA8Unorm);
//   ...                                                  // render with it
//   cache.returnQueueToOwner(queue);                     // on every path, failures included
//
// Locks. One lock guards the item list and the bridge map; each item's commandQueueCacheLock
// guards its five pool records; each bridge has a lock of its own, because a bridge and its engine
// object serve one thread at a time. Whoever uses a bridge holds that bridge's lock for the whole
// use: the frame render from its first value pushed to the upload of the engine's pixels, a preset
// change while it loads the preset and reads the values back:
//
//   cache.forEachBridge([&](const std::string& scaleKey, TestCellBridge& bridge) {
//       bridge.fromJsonString_name(presetName);          // this bridge's lock is held here
//   });
//
// The order is fixed: a bridge lock may be held while the list lock is taken (the render asks the
// cache for devices while it holds its bridge), never the other way round, and no two bridge
// locks are held at once. The list lock is held while an item is made (the system's device list,
// the library load, the pipeline build, the command queues and the failure's log line), so that
// one GPU and format never get two items and a failure is logged once; none of those calls reaches
// back into the cache, a bridge or its lock. A bridge's engine is made without the list lock.
// So a visitor may call the cache's lookups, but never forEachBridge or withBridge again (the
// locks are not recursive).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Metal/Metal.h"

class TestCellBridge;

// One GPU at one pixel format: its render pipeline and its pool of five command queues.
class MetalDeviceCacheItem {
public:
    static constexpr size_t kPoolSize = 5;

    // Makes the five pool records (a record stays without a queue when the device makes none),
    // loads the device's default library from the service bundle and builds the render pipeline
    // "MetalBrightness" of "vertexShader" and "fragmentShader" for the format. Nothing, with the
    // pipeline build's error, when the build fails.
    static std::shared_ptr<MetalDeviceCacheItem> create(const MTLDevicePtr& device, MTLPixelFormat pixelFormat,
                                                        NSErrorPtr* error);

    const MTLDevicePtr& gpuDevice() const { return gpuDevice_; }
    const std::shared_ptr<MTLRenderPipelineState>& pipelineState() const { return pipelineState_; }
    MTLPixelFormat pixelFormat() const { return pixelFormat_; }

    // The queue of the first free record (index 0 to 4) that holds one, marked in use; nothing
    // when every queue is in use or the device made none.
    MTLCommandQueuePtr takeFreeCommandQueue();
    // Marks the first record that holds this very queue free again; any other queue changes nothing.
    void returnCommandQueue(const MTLCommandQueuePtr& queue);
    bool holdsCommandQueue(const MTLCommandQueuePtr& queue);

    MetalDeviceCacheItem(const MetalDeviceCacheItem&) = delete;
    MetalDeviceCacheItem& operator=(const MetalDeviceCacheItem&) = delete;

private:
    struct PoolRecord {
        bool inUse = false;
        MTLCommandQueuePtr commandQueue;  // null: the device made no queue for this record
    };

    MetalDeviceCacheItem(MTLDevicePtr device, std::vector<PoolRecord> records, MTLPixelFormat pixelFormat,
                         std::shared_ptr<MTLRenderPipelineState> pipelineState);

    // The first record (index 0 to 4) that holds this very queue; nothing when none does. Call
    // with the lock held.
    PoolRecord* recordHolding(const MTLCommandQueuePtr& queue);

    const MTLDevicePtr gpuDevice_;
    const std::shared_ptr<MTLRenderPipelineState> pipelineState_;
    const MTLPixelFormat pixelFormat_;
    std::vector<PoolRecord> commandQueueCache_;  // always kPoolSize records, guarded by the lock
    std::mutex commandQueueCacheLock_;
};

class MetalDeviceCache {
public:
    // The service's one cache, made on first use (once, whichever threads ask first) and kept
    // until the process ends.
    static MetalDeviceCache& shared();

    // A cache over the system's GPUs as they are now, each at format 115; a GPU whose item cannot
    // be made is logged and left out. The service uses `shared` only; tests make their own.
    MetalDeviceCache();
    MetalDeviceCache(const MetalDeviceCache&) = delete;
    MetalDeviceCache& operator=(const MetalDeviceCache&) = delete;

    // The bridge of that render scale, made (with the preset "飘动") the first time the scale is
    // asked for. Engine failures while making it pass out unchanged.
    std::shared_ptr<TestCellBridge> bridgeForScale(double scaleX, double scaleY);
    // The device of the first item of that GPU; nothing for an unknown GPU.
    MTLDevicePtr deviceForRegistryID(uint64_t registryID);
    // The pipeline of the item of that GPU and format, making and appending the item when the GPU
    // has none at that format. Nothing for an unknown GPU or when the item cannot be made.
    std::shared_ptr<MTLRenderPipelineState> renderPipelineFor(uint64_t registryID, MTLPixelFormat pixelFormat);
    // A free pooled queue of that item (found or made as above), in use until given back.
    MTLCommandQueuePtr commandQueueFor(uint64_t registryID, MTLPixelFormat pixelFormat);
    // Gives a queue from commandQueueFor back to the item that holds it.
    void returnQueueToOwner(const MTLCommandQueuePtr& queue);

    // Runs `use` on the bridge with the bridge's lock held.
    template <class Use>
    decltype(auto) withBridge(const std::shared_ptr<TestCellBridge>& bridge, Use&& use) {
        const std::lock_guard guard(lockOf(bridge));
        return std::forward<Use>(use)(*bridge);
    }
    // The lock of a bridge of this cache (for holding it across several steps).
    std::mutex& lockOf(const std::shared_ptr<TestCellBridge>& bridge);
    // Visits every bridge that exists when the call starts, in the order of their scale keys,
    // each with its lock held during its visit. Bridges added meanwhile are not visited.
    void forEachBridge(const std::function<void(const std::string& scaleKey, TestCellBridge& bridge)>& visit);

    // The items in their order and the scale keys of the bridges (for tests and diagnostics).
    std::vector<std::shared_ptr<MetalDeviceCacheItem>> deviceCaches();
    std::vector<std::string> bridgeKeys();

    // "1.0-1.0", "0.5-0.5", "0.25-0.5": each scale in its shortest decimal form that reads back
    // as the same double, with at least one digit after the point.
    static std::string scaleKey(double scaleX, double scaleY);
    // The shortest decimal form of one number, as in scale keys ("1.0", "0.25", "nan", "inf").
    static std::string shortestDecimal(double value);

private:
    struct BridgeEntry {
        std::shared_ptr<TestCellBridge> bridge;
        std::shared_ptr<std::mutex> lock;
    };

    // The item of that GPU and format, made and appended when missing. Call with lock_ held.
    std::shared_ptr<MetalDeviceCacheItem> itemFor(uint64_t registryID, MTLPixelFormat pixelFormat);

    std::mutex lock_;  // guards deviceCaches_ and bridgeMap_
    std::vector<std::shared_ptr<MetalDeviceCacheItem>> deviceCaches_;
    std::map<std::string, BridgeEntry> bridgeMap_;
};
