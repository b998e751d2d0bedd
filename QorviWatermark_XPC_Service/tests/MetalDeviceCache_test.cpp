/*
 * Tests the per-GPU cache. MetalDeviceCache keeps a list of items, one per device and pixel
 * format, each holding a render pipeline and a fixed set of command queues that are taken and
 * given back. It also keeps one TestCellBridge per render scale, keyed by a scale string, each
 * with its own lock. The fixture adds fake devices with MTLAddDevice and removes them in TearDown,
 * so a cache made in a test sees the default device plus the ones that test added. The concurrent
 * tests check that shared() is made once and that neither items nor bridges are duplicated under
 * contention.
 */
#include "MetalDeviceCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "Foundation/NSLog.h"
#include "RenderTestSupport.h"
#include "ThreadSanitizerLibraries.h"

namespace {

// maxQueues caps the device's command queues when set, and failsBuilds makes its pipeline builds
// fail.
MTLDevicePtr addDevice(uint64_t registryID, std::optional<size_t> maxQueues = std::nullopt, bool failsBuilds = false) {
    MTLDeviceDescription description;
    description.registryID = registryID;
    description.maxCommandQueues = maxQueues;
    description.failsPipelineBuilds = failsBuilds;
    return MTLAddDevice(description);
}

// Devices a test adds leave the system's list again when the test ends.
class MetalDeviceCacheTest : public ::testing::Test {
protected:
    void SetUp() override { render_test::useServiceBundle(); }
    // Removing every added device keeps the next test's device list down to the default one.
    void TearDown() override {
        for (const auto& device : added_) MTLRemoveDevice(device);
    }
    MTLDevicePtr add(uint64_t registryID, std::optional<size_t> maxQueues = std::nullopt, bool failsBuilds = false) {
        added_.push_back(addDevice(registryID, maxQueues, failsBuilds));
        return added_.back();
    }

    std::vector<MTLDevicePtr> added_;
};

// Each number is written as its shortest decimal with a fractional part always present (1 becomes
// "1.0", 1e20 is written out in full), and the two are joined by '-'. So -0.0 yields "-0.0-0.001",
// and NaN and infinity become "nan" and "inf".
TEST(MetalDeviceCacheKeys, ScaleKeysAreShortestDecimalsWithAFraction) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        const char* key;
    };
    const Case cases[] = {
        {1.0, 1.0, "1.0-1.0"},
        {0.5, 0.5, "0.5-0.5"},
        {0.25, 0.5, "0.25-0.5"},
        {0.1, 2.0, "0.1-2.0"},
        {1.0 / 3.0, 1e20, "0.3333333333333333-100000000000000000000.0"},
        {-0.0, 0.001, "-0.0-0.001"},
        {NAN, inf, "nan-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(MetalDeviceCache::scaleKey(c.x, c.y), c.key);
}

// A new cache makes one item per device in the system's order, default device first, all in
// RGBA16Float with a "MetalBrightness" pipeline, and no bridge until one is asked for.
TEST_F(MetalDeviceCacheTest, StartsWithOneItemPerDeviceAtFormat115) {
    const MTLDevicePtr second = add(0x2001);
    MetalDeviceCache cache;
    const auto items = cache.deviceCaches();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->gpuDevice(), MTLCreateSystemDefaultDevice());
    EXPECT_EQ(items[1]->gpuDevice(), second);
    for (const auto& item : items) {
        EXPECT_EQ(item->pixelFormat(), MTLPixelFormatRGBA16Float);
        ASSERT_TRUE(item->pipelineState());
        EXPECT_EQ(item->pipelineState()->label(), "MetalBrightness");
        EXPECT_EQ(item->pipelineState()->colorPixelFormat(), MTLPixelFormatRGBA16Float);
    }
    EXPECT_TRUE(cache.bridgeKeys().empty());
}

TEST_F(MetalDeviceCacheTest, TakesQueuesInRecordOrderUntilAllFiveAreInUse) {
    const auto item = MetalDeviceCacheItem::create(MTLCreateSystemDefaultDevice(), MTLPixelFormatBGRA8Unorm, nullptr);
    ASSERT_TRUE(item);
    std::vector<MTLCommandQueuePtr> taken;
    // An item holds five queues, and once all are out the next take returns nullptr instead of
    // blocking.
    for (int i = 0; i < 5; ++i) taken.push_back(item->takeFreeCommandQueue());
    EXPECT_EQ(std::set<MTLCommandQueuePtr>(taken.begin(), taken.end()).size(), 5u);
    for (const auto& queue : taken) EXPECT_TRUE(queue && item->holdsCommandQueue(queue));
    EXPECT_EQ(item->takeFreeCommandQueue(), nullptr);

    item->returnCommandQueue(taken[3]);
    EXPECT_EQ(item->takeFreeCommandQueue(), taken[3]);

    // A queue that no record holds, or one given back twice, changes nothing else.
    const auto stranger = MTLCreateSystemDefaultDevice()->newCommandQueue();
    EXPECT_FALSE(item->holdsCommandQueue(stranger));
    item->returnCommandQueue(stranger);
    EXPECT_EQ(item->takeFreeCommandQueue(), nullptr);
    item->returnCommandQueue(taken[1]);
    item->returnCommandQueue(taken[1]);
    EXPECT_EQ(item->takeFreeCommandQueue(), taken[1]);
    EXPECT_EQ(item->takeFreeCommandQueue(), nullptr);

    // Given back in any order, the records are taken again from index 0.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) item->returnCommandQueue(*it);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(item->takeFreeCommandQueue(), taken[i]);
}

TEST_F(MetalDeviceCacheTest, ADeviceWithFewerQueuesHandsOutOnlyThose) {
    // With maxCommandQueues set to 2 the item holds only two queues.
    const MTLDevicePtr device = add(0x2002, 2);
    const auto item = MetalDeviceCacheItem::create(device, MTLPixelFormatRGBA16Float, nullptr);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->takeFreeCommandQueue());
    EXPECT_TRUE(item->takeFreeCommandQueue());
    EXPECT_EQ(item->takeFreeCommandQueue(), nullptr);
}

TEST_F(MetalDeviceCacheTest, ANewFormatAppendsASecondItemForTheGpu) {
    MetalDeviceCache cache;
    const uint64_t id = kMTLDefaultDeviceRegistryID;
    // A format the GPU has no item for appends a new item. Formats already cached reuse their
    // item's pipeline, RGBA32Float adds a third item, and deviceForRegistryID answers with the
    // first item's device.
    const MTLCommandQueuePtr queue = cache.commandQueueFor(id, MTLPixelFormatBGRA8Unorm);
    ASSERT_TRUE(queue);
    const auto items = cache.deviceCaches();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    EXPECT_TRUE(items[1]->holdsCommandQueue(queue));
    EXPECT_EQ(cache.renderPipelineFor(id, MTLPixelFormatBGRA8Unorm), items[1]->pipelineState());
    EXPECT_EQ(cache.renderPipelineFor(id, MTLPixelFormatRGBA16Float), items[0]->pipelineState());
    EXPECT_EQ(cache.renderPipelineFor(id, MTLPixelFormatRGBA32Float)->colorPixelFormat(), MTLPixelFormatRGBA32Float);
    EXPECT_EQ(cache.deviceCaches().size(), 3u);
    EXPECT_EQ(cache.deviceForRegistryID(id), items[0]->gpuDevice());

    // The queue goes back to the item that holds it.
    cache.returnQueueToOwner(queue);
    std::vector<MTLCommandQueuePtr> all;
    for (int i = 0; i < 5; ++i) all.push_back(items[1]->takeFreeCommandQueue());
    EXPECT_EQ(all[0], queue);
}

// An unknown registry ID gets nullptr from all three lookups, adds no item and logs nothing.
TEST_F(MetalDeviceCacheTest, AnUnknownGpuGetsNothingAndChangesNothing) {
    SystemLogSink log;
    MetalDeviceCache cache;
    const auto before = cache.deviceCaches();
    EXPECT_EQ(cache.deviceForRegistryID(0xdead), nullptr);
    EXPECT_EQ(cache.renderPipelineFor(0xdead, MTLPixelFormatRGBA16Float), nullptr);
    EXPECT_EQ(cache.commandQueueFor(0xdead, MTLPixelFormatBGRA8Unorm), nullptr);
    EXPECT_EQ(cache.deviceCaches(), before);
    EXPECT_TRUE(log.lines().empty());
}

// A device whose builds fail is logged once at construction and gets no item. Each later lookup
// tries again and logs again, and create fills the error it is given.
TEST_F(MetalDeviceCacheTest, AGpuWhosePipelinesFailHasNoItemAndIsTriedAgain) {
    SystemLogSink log;
    const MTLDevicePtr failing = add(0x2003, std::nullopt, true);
    MetalDeviceCache cache;
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Unable to create device cache in QorviWatermark."});
    EXPECT_EQ(cache.deviceCaches().size(), 1u);
    EXPECT_EQ(cache.deviceForRegistryID(0x2003), nullptr);

    EXPECT_EQ(cache.renderPipelineFor(0x2003, MTLPixelFormatRGBA16Float), nullptr);
    EXPECT_EQ(cache.commandQueueFor(0x2003, MTLPixelFormatBGRA8Unorm), nullptr);
    const std::string again = "Unable to create a new cache item with the desired pixel format";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Unable to create device cache in QorviWatermark.", again, again}));
    EXPECT_EQ(cache.deviceCaches().size(), 1u);

    NSErrorPtr error;
    EXPECT_FALSE(MetalDeviceCacheItem::create(failing, MTLPixelFormatRGBA16Float, &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->hasDescription());
}

// With two devices sharing one ID, lookups answer from the first item, but a new format's item is
// built on the last device of that ID.
TEST_F(MetalDeviceCacheTest, ANewItemUsesTheLastDeviceOfARegistryID) {
    add(0x2004);
    const MTLDevicePtr last = add(0x2004);
    MetalDeviceCache cache;
    ASSERT_EQ(cache.deviceCaches().size(), 3u);
    EXPECT_NE(cache.deviceForRegistryID(0x2004), last);  // the first item of that ID answers
    ASSERT_TRUE(cache.renderPipelineFor(0x2004, MTLPixelFormatBGRA8Unorm));
    EXPECT_EQ(cache.deviceCaches().back()->gpuDevice(), last);
}

// The same scale returns the same bridge. A new scale starts from the preset rather than from
// another bridge's edits, so setPosX on full does not reach half. Keys are listed as "0.5-0.5"
// then "1.0-1.0", although half was made second.
TEST_F(MetalDeviceCacheTest, OneBridgePerScaleStartingFromThePreset) {
    MetalDeviceCache cache;
    const auto full = cache.bridgeForScale(1.0, 1.0);
    EXPECT_EQ(cache.bridgeForScale(1.0, 1.0), full);
    full->setPosX(0, 0.3);
    const auto half = cache.bridgeForScale(0.5, 0.5);
    EXPECT_NE(half, full);
    EXPECT_EQ(half->getPosX_index(), 4);  // "randX" of the preset "飘动"
    EXPECT_EQ(cache.bridgeKeys(), (std::vector<std::string>{"0.5-0.5", "1.0-1.0"}));
}

// forEachBridge holds each bridge's lock during the callback. This is checked from another thread,
// because the visiting thread already owns that lock.
TEST_F(MetalDeviceCacheTest, VisitsEveryBridgeWithItsLockHeld) {
    MetalDeviceCache cache;
    const auto a = cache.bridgeForScale(1.0, 1.0);
    const auto b = cache.bridgeForScale(0.25, 0.5);
    std::vector<std::string> visited;
    cache.forEachBridge([&](const std::string& key, TestCellBridge& bridge) {
        visited.push_back(key);
        // lockOf is looked up by the shared pointer, so the visited reference is mapped back to a
        // or b.
        const auto& shared = &bridge == a.get() ? a : b;
        bool lockedElsewhere = false;
        std::thread([&] {
            std::unique_lock other(cache.lockOf(shared), std::try_to_lock);
            lockedElsewhere = !other.owns_lock();
        }).join();
        EXPECT_TRUE(lockedElsewhere) << key;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"0.25-0.5", "1.0-1.0"}));
    // withBridge returns whatever the callback returns.
    EXPECT_EQ(cache.withBridge(b, [](TestCellBridge& bridge) { return bridge.getPosX_index(); }), 4);
    // A bridge the cache did not make has no lock there, and lockOf throws logic_error.
    EXPECT_THROW(cache.lockOf(std::make_shared<TestCellBridge>()), std::logic_error);
}

TEST(DeviceCacheConcurrent, SharedIsMadeOnceUnderConcurrentFirstUse) {
    render_test::useServiceBundle();
    constexpr int kThreads = 16;
    std::atomic<int> waiting{kThreads};
    std::vector<MetalDeviceCache*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // A countdown barrier: each thread decrements, then yields until all have started, so
            // the first calls to shared() overlap as much as possible.
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            seen[i] = &MetalDeviceCache::shared();
        });
    for (auto& thread : threads) thread.join();
    for (MetalDeviceCache* cache : seen) EXPECT_EQ(cache, seen[0]);
    // The shared cache starts with one item per system device.
    EXPECT_EQ(seen[0]->deviceCaches().size(), MTLCopyAllDevices().size());
}

TEST(DeviceCacheConcurrent, QueuesBridgesAndItemsFromManyThreads) {
    render_test::useServiceBundle();
    // fontconfig sets itself up on its first use with atomics that ThreadSanitizer cannot see;
    // one engine made first keeps that out of the threads.
    TestCellBridge warmUp;
    MetalDeviceCache cache;
    constexpr int kThreads = 8;
    std::atomic<int> held{0};
    std::atomic<int> mostHeld{0};
    std::vector<std::shared_ptr<TestCellBridge>> bridges(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Odd and even threads use two formats new to the default device, so the threads race
            // to create two new items.
            const MTLPixelFormat format = i % 2 ? MTLPixelFormatBGRA8Unorm : MTLPixelFormatRGBA32Float;
            for (int round = 0; round < 50; ++round) {
                const MTLCommandQueuePtr queue = cache.commandQueueFor(kMTLDefaultDeviceRegistryID, format);
                // With all five queues of its item out, a take returns nullptr and the round is
                // skipped.
                if (!queue) continue;
                const int now = ++held;
                int most = mostHeld.load();
                // compare_exchange_weak reloads most on failure, so the loop ends once now is
                // stored or a larger value is already there.
                while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
                }
                EXPECT_TRUE(cache.renderPipelineFor(kMTLDefaultDeviceRegistryID, format));
                EXPECT_TRUE(cache.deviceForRegistryID(kMTLDefaultDeviceRegistryID));
                --held;
                cache.returnQueueToOwner(queue);
            }
            bridges[i] = cache.bridgeForScale(i % 2 ? 1.0 : 0.5, 1.0);
        });
    for (auto& thread : threads) thread.join();
    // Two items with five queues each bound how many queues can be out at once, at 10.
    EXPECT_LE(mostHeld.load(), 2 * 5);
    // One item per format, never two.
    EXPECT_EQ(cache.deviceCaches().size(), 3u);
    // Every queue was given back, so each item hands out five again.
    for (const auto& item : cache.deviceCaches())
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(item->takeFreeCommandQueue());
    // Even threads share bridges[0] at scale 0.5, odd threads share bridges[1] at scale 1.0, and
    // the two differ.
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(bridges[i], bridges[i % 2]);
    EXPECT_NE(bridges[0], bridges[1]);
}

}  // namespace
