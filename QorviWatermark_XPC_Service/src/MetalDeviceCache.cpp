/*
 * Keeps, for the whole process, render resources per GPU and bridges per output scale. A
 * MetalDeviceCacheItem holds one device and pixel format, a render pipeline built from the
 * bundle's vertexShader and fragmentShader, and a fixed pool of command queues that it lends out
 * under its own lock. MetalDeviceCache, a singleton, makes an RGBA16Float item for each device at
 * start and adds items for other formats on demand. It also maps scale keys to TestCellBridge
 * objects, each paired with its own mutex. A queue taken with commandQueueFor must be given back
 * through returnQueueToOwner, and work on a bridge is serialised with lockOf or forEachBridge.
 */
#include "MetalDeviceCache.h"

#include <charconv>
#include <cmath>

#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Shaders.h"
#include "TestCellBridge.h"

// --- MetalDeviceCacheItem ---

std::shared_ptr<MetalDeviceCacheItem> MetalDeviceCacheItem::create(const MTLDevicePtr& device,
                                                                   MTLPixelFormat pixelFormat, NSErrorPtr* error) {
    // With no device there is nothing to build, so the error is set and nothing is made.
    if (!device) {
        NSSetError(error, NSError::withDescription("no GPU device to make a cache item for"));
        return nullptr;
    }
    std::vector<PoolRecord> records;
    // A queue that could not be made stays in the pool as a null record, which
    // takeFreeCommandQueue skips.
    for (size_t i = 0; i < kPoolSize; ++i) records.push_back(PoolRecord{false, device->newCommandQueue()});

    // Without a library both functions stay absent, and the pipeline build below says so.
    const std::shared_ptr<MTLLibrary> library = device->newDefaultLibraryWithBundle(serviceBundle(), nullptr);
    MTLRenderPipelineDescriptor descriptor;
    descriptor.label = "MetalBrightness";
    descriptor.vertexFunction = library ? library->newFunctionWithName("vertexShader") : nullptr;
    descriptor.fragmentFunction = library ? library->newFunctionWithName("fragmentShader") : nullptr;
    descriptor.colorAttachments[0].pixelFormat = pixelFormat;

    // The pipeline build fills `error` when it fails; when `error` is nullptr the reason is lost.
    std::shared_ptr<MTLRenderPipelineState> pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, error);
    if (!pipeline) return nullptr;
    return std::shared_ptr<MetalDeviceCacheItem>(
        new MetalDeviceCacheItem(device, std::move(records), pixelFormat, std::move(pipeline)));
}

MetalDeviceCacheItem::MetalDeviceCacheItem(MTLDevicePtr device, std::vector<PoolRecord> records,
                                           MTLPixelFormat pixelFormat,
                                           std::shared_ptr<MTLRenderPipelineState> pipelineState)
    : gpuDevice_(std::move(device)),
      pipelineState_(std::move(pipelineState)),
      pixelFormat_(pixelFormat),
      commandQueueCache_(std::move(records)) {}

// The first free record wins. nullptr means all kPoolSize queues are lent out or missing, and the
// caller must cope with that.
MTLCommandQueuePtr MetalDeviceCacheItem::takeFreeCommandQueue() {
    const std::lock_guard guard(commandQueueCacheLock_);
    for (PoolRecord& record : commandQueueCache_) {
        if (record.inUse || !record.commandQueue) continue;
        record.inUse = true;
        return record.commandQueue;
    }
    return nullptr;
}

// The caller must hold commandQueueCacheLock_. A null queue never matches because of the null
// check.
MetalDeviceCacheItem::PoolRecord* MetalDeviceCacheItem::recordHolding(const MTLCommandQueuePtr& queue) {
    for (PoolRecord& record : commandQueueCache_)
        if (record.commandQueue && record.commandQueue == queue) return &record;
    return nullptr;
}

void MetalDeviceCacheItem::returnCommandQueue(const MTLCommandQueuePtr& queue) {
    const std::lock_guard guard(commandQueueCacheLock_);
    // A queue that is not from this item is ignored, and returning one twice is harmless.
    if (PoolRecord* record = recordHolding(queue)) record->inUse = false;
}

bool MetalDeviceCacheItem::holdsCommandQueue(const MTLCommandQueuePtr& queue) {
    const std::lock_guard guard(commandQueueCacheLock_);
    return recordHolding(queue) != nullptr;
}

// --- MetalDeviceCache ---

MetalDeviceCache& MetalDeviceCache::shared() {
    // Never destroyed: renders on other threads may still use it while the process ends.
    static MetalDeviceCache* const instance = new MetalDeviceCache;
    return *instance;
}

// An item that fails is logged and skipped, so deviceCaches_ can have fewer entries than there are
// devices.
MetalDeviceCache::MetalDeviceCache() {
    // The shader library is part of the service bundle; the service's code puts it there.
    if (const std::shared_ptr<NSBundle> bundle = serviceBundle()) registerWatermarkShaders(bundle->bundlePath());
    for (const MTLDevicePtr& device : MTLCopyAllDevices()) {
        std::shared_ptr<MetalDeviceCacheItem> item =
            MetalDeviceCacheItem::create(device, MTLPixelFormatRGBA16Float, nullptr);
        if (!item) {
            NSLog("Unable to create device cache in QorviWatermark.");
            continue;
        }
        deviceCaches_.push_back(std::move(item));
    }
}

// to_chars with a fixed format and no precision gives the shortest digits that read back as the
// same double: 0.5 gives "0.5", and 2.0 gives "2" and then "2.0". Non-finite values get no ".0".
// The error branch is taken only if the buffer is too small.
std::string MetalDeviceCache::shortestDecimal(double value) {
    char text[400];  // the longest fixed form of a double (denormals) needs about 330 characters
    const auto [end, failure] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (failure != std::errc()) return "nan";
    std::string result(text, end);
    if (std::isfinite(value) && result.find('.') == std::string::npos) result += ".0";
    return result;
}

// For example, scales 1 and 0.5 give "1.0-0.5". Since the digits read back exactly, two different
// doubles never share a key.
std::string MetalDeviceCache::scaleKey(double scaleX, double scaleY) {
    return shortestDecimal(scaleX) + "-" + shortestDecimal(scaleY);
}

std::shared_ptr<TestCellBridge> MetalDeviceCache::bridgeForScale(double scaleX, double scaleY) {
    const std::string key = scaleKey(scaleX, scaleY);
    {
        const std::lock_guard guard(lock_);
        const auto found = bridgeMap_.find(key);
        if (found != bridgeMap_.end()) return found->second.bridge;
    }
    // Making an engine takes a while: other scales go on meanwhile. When two threads make the
    // bridge of one new scale at once, the first one stored is kept and the other dropped.
    auto bridge = std::make_shared<TestCellBridge>();
    const std::lock_guard guard(lock_);
    // try_emplace leaves an existing entry untouched, so the losing thread's bridge is dropped and
    // both threads return the stored one. Each new bridge gets its own mutex.
    const auto [entry, added] = bridgeMap_.try_emplace(key, BridgeEntry{bridge, std::make_shared<std::mutex>()});
    return entry->second.bridge;
}

// Only devices that already have an item are found; unlike itemFor, this never creates one.
MTLDevicePtr MetalDeviceCache::deviceForRegistryID(uint64_t registryID) {
    const std::lock_guard guard(lock_);
    for (const auto& item : deviceCaches_)
        if (item->gpuDevice()->registryID() == registryID) return item->gpuDevice();
    return nullptr;
}

// The caller must hold lock_, as both callers do, since this reads and may append to
// deviceCaches_. A missing item is built here, under that lock.
std::shared_ptr<MetalDeviceCacheItem> MetalDeviceCache::itemFor(uint64_t registryID, MTLPixelFormat pixelFormat) {
    for (const auto& item : deviceCaches_)
        if (item->gpuDevice()->registryID() == registryID && item->pixelFormat() == pixelFormat) return item;

    MTLDevicePtr device;
    for (const MTLDevicePtr& candidate : MTLCopyAllDevices())
        if (candidate->registryID() == registryID) device = candidate;  // the last one of that ID
    if (!device) return nullptr;

    std::shared_ptr<MetalDeviceCacheItem> item = MetalDeviceCacheItem::create(device, pixelFormat, nullptr);
    if (!item) {
        NSLog("Unable to create a new cache item with the desired pixel format");
        return nullptr;
    }
    // The new item is stored so that later calls with the same ID and format reuse it.
    deviceCaches_.push_back(item);
    return item;
}

std::shared_ptr<MTLRenderPipelineState> MetalDeviceCache::renderPipelineFor(uint64_t registryID,
                                                                            MTLPixelFormat pixelFormat) {
    const std::lock_guard guard(lock_);
    const std::shared_ptr<MetalDeviceCacheItem> item = itemFor(registryID, pixelFormat);
    return item ? item->pipelineState() : nullptr;
}

MTLCommandQueuePtr MetalDeviceCache::commandQueueFor(uint64_t registryID, MTLPixelFormat pixelFormat) {
    std::shared_ptr<MetalDeviceCacheItem> item;
    {
        const std::lock_guard guard(lock_);
        item = itemFor(registryID, pixelFormat);
    }
    // The queue is taken after lock_ is released, under the item's own lock only.
    return item ? item->takeFreeCommandQueue() : nullptr;
}

void MetalDeviceCache::returnQueueToOwner(const MTLCommandQueuePtr& queue) {
    // deviceCaches() copies the list under lock_, and each item is then checked under its own
    // lock. An unknown queue matches no item and is ignored.
    for (const auto& item : deviceCaches()) {
        if (item->holdsCommandQueue(queue)) {
            item->returnCommandQueue(queue);
            return;
        }
    }
}

// This is a linear search over all bridges. The reference stays valid after the lock ends, because
// entries are never removed from bridgeMap_ here.
std::mutex& MetalDeviceCache::lockOf(const std::shared_ptr<TestCellBridge>& bridge) {
    const std::lock_guard guard(lock_);
    for (const auto& [key, entry] : bridgeMap_)
        if (entry.bridge == bridge) return *entry.lock;
    // Only bridges of this cache are ever handed out; anything else is a programming error.
    throw std::logic_error("the bridge does not belong to this device cache");
}

void MetalDeviceCache::forEachBridge(
    const std::function<void(const std::string& scaleKey, TestCellBridge& bridge)>& visit) {
    // The entries are copied so that lock_ is not held while `visit` runs; bridges added after the
    // copy are skipped. `visit` runs under the bridge's own non-recursive mutex, so it must not
    // lock that bridge again.
    std::vector<std::pair<std::string, BridgeEntry>> entries;
    {
        const std::lock_guard guard(lock_);
        entries.assign(bridgeMap_.begin(), bridgeMap_.end());
    }
    for (const auto& [key, entry] : entries) {
        const std::lock_guard guard(*entry.lock);
        visit(key, *entry.bridge);
    }
}

// This returns a copy, so callers can walk it without holding lock_.
std::vector<std::shared_ptr<MetalDeviceCacheItem>> MetalDeviceCache::deviceCaches() {
    const std::lock_guard guard(lock_);
    return deviceCaches_;
}

std::vector<std::string> MetalDeviceCache::bridgeKeys() {
    const std::lock_guard guard(lock_);
    std::vector<std::string> keys;
    for (const auto& [key, entry] : bridgeMap_) keys.push_back(key);
    return keys;
}
