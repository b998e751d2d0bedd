// Every way a render can fail: each returns NO with an error object that says what failed, and
// leaves every pooled queue free. Each test renders through a device cache of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Foundation/StandardOutput.h"
#include "MetalDeviceCache.h"
#include "QorviWatermarkPlugIn.h"
#include "RenderTestSupport.h"

namespace {

using render_test::makeTile;
using render_test::stateOf;
using render_test::stillRecord;

const MTLFloat4 kSource{0.2f, 0.4f, 0.6f, 1.0f};

struct RenderCall {
    std::shared_ptr<FxImageTile> destination;
    FxImageTileList sources;
    FxPluginState state;
    CMTime time = CMTimeMake(1, 30);
};

// Each failure case starts from this call and spoils one part of it. The call is a 32 x 18 BGRA
// destination filled with zeros, one source of the same size filled with kSource, and the state of
// a still record.
RenderCall goodCall() {
    return {makeTile(kCVPixelFormatType_32BGRA, 32, 18, {}), {makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource)},
            stateOf(stillRecord())};
}

// Every record of the item of the default GPU at `format` can be taken again.
void expectAllQueuesFree(MetalDeviceCache& cache, MTLPixelFormat format) {
    // Only the item of the default GPU at `format` is checked. The final expectation requires
    // exactly one such item, so a missing or duplicated item is reported rather than silently
    // passing.
    size_t checked = 0;
    for (const auto& item : cache.deviceCaches()) {
        if (item->gpuDevice()->registryID() != kMTLDefaultDeviceRegistryID || item->pixelFormat() != format) continue;
        std::vector<MTLCommandQueuePtr> taken;
        // Taking five queues before returning any means that each of them must be free at once. A
        // queue still held by a failed render would come back null here.
        for (int i = 0; i < 5; ++i) taken.push_back(item->takeFreeCommandQueue());
        for (const auto& queue : taken) {
            EXPECT_TRUE(queue);
            // The queues are returned, so the next case and the next check find the pool full
            // again.
            item->returnCommandQueue(queue);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 1u) << "the default GPU has no item at format " << format;
}

class RenderFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        render_test::useServiceBundle();
        // A first good render makes the items and the bridge that the failures meet.
        RenderCall call = goodCall();
        // A null error pointer is passed on the good path as well. The ASSERT ends the test at
        // once if even an unspoiled render fails, since then no failure case below would mean
        // anything.
        ASSERT_TRUE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, nullptr));
    }

    void expectAllQueuesFree(MTLPixelFormat format) { ::expectAllQueuesFree(cache_, format); }

    MetalDeviceCache cache_;
    // This member is declared after cache_ and so is constructed after it, which it needs because
    // it is given cache_ at construction.
    QorviWatermarkPlugIn plugIn_{nullptr, cache_};
};

TEST_F(RenderFailureTest, EachFailureSaysWhatFailedAndGivesTheQueueBack) {
    struct Case {
        const char* what;
        std::function<void(RenderCall&)> spoil;
        const char* description;  // a part of the error's description
    };
    FxMyParaameter noFontSize = stillRecord();
    noFontSize.fontSize.reset();
    FxMyParaameter hugeLayout = stillRecord();
    // 3000000000 is above 2147483647, the largest 32-bit signed value, so the layout cannot be
    // converted.
    hugeLayout.layout = 3000000000u;
    const Case cases[] = {
        {"no source images", [](RenderCall& c) { c.sources.clear(); }, "no source image"},
        {"no destination", [](RenderCall& c) { c.destination.reset(); }, "no destination image"},
        {"destination without a surface",
         [](RenderCall& c) {
             c.destination = std::make_shared<FxImageTile>(nullptr, kMTLDefaultDeviceRegistryID, FxRect{0, 0, 32, 18},
                                                           FxRect{0, 0, 32, 18}, 1.0, 1.0);
         },
         "no IOSurface"},
        {"negative tile width",
         [](RenderCall& c) {
             // The expected width of -8 in the message is 2 minus 10 from this tile rectangle, and
             // the height of 18 is 18 minus 0.
             c.destination = std::make_shared<FxImageTile>(c.destination->ioSurface(), kMTLDefaultDeviceRegistryID,
                                                           FxRect{0, 0, 32, 18}, FxRect{10, 0, 2, 18}, 1.0, 1.0);
         },
         "negative size (-8 x 18)"},
        {"invalid time", [](RenderCall& c) { c.time = kCMTimeInvalid; }, "not a finite time"},
        {"infinite time", [](RenderCall& c) { c.time = kCMTimePositiveInfinity; }, "not a finite time"},
        {"frame index beyond 32 bits", [](RenderCall& c) { c.time = CMTimeMake(int64_t{1} << 40, 1); },
         "does not fit a 32-bit signed integer"},
        {"just beyond 32 bits", [](RenderCall& c) { c.time = CMTimeMake(2147483648, 30); },
         "does not fit a 32-bit signed integer"},
        {"record without a font size", [&](RenderCall& c) { c.state = stateOf(noFontSize); },
         "no value for fontSize"},
        {"layout of 2^31 or more", [&](RenderCall& c) { c.state = stateOf(hugeLayout); },
         "layout (3000000000) does not fit"},
        {"vertical scale of 0",
         [](RenderCall& c) {
             // A scale of exactly 0 is rejected, not only negative ones; the NaN case below is
             // rejected too, because NaN compares as neither positive nor anything else.
             c.destination = std::make_shared<FxImageTile>(c.destination->ioSurface(), kMTLDefaultDeviceRegistryID,
                                                           FxRect{0, 0, 32, 18}, FxRect{0, 0, 32, 18}, 1.0, 0.0);
         },
         "vertical scale (0.0) is not a positive number"},
        {"vertical scale that is not a number",
         [](RenderCall& c) {
             c.destination = std::make_shared<FxImageTile>(c.destination->ioSurface(), kMTLDefaultDeviceRegistryID,
                                                           FxRect{0, 0, 32, 18}, FxRect{0, 0, 32, 18}, 1.0, std::nan(""));
         },
         "vertical scale (nan) is not a positive number"},
        {"unknown source GPU",
         [](RenderCall& c) { c.sources = {makeTile(kCVPixelFormatType_32BGRA, 32, 18, kSource, 1.0, 0xbad)}; },
         "no free command queue for the GPU 0xbad"},
    };
    // Every case gets a fresh good call, so each failure comes from one spoiled part alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderCall call = goodCall();
        c.spoil(call);
        NSErrorPtr error;
        EXPECT_FALSE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, &error));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->hasDescription());
        EXPECT_NE(error->localizedDescription().find(c.description), std::string::npos)
            << error->localizedDescription();
        // The pool is checked after every case, so a queue kept by one failure path shows up under
        // that case's trace.
        expectAllQueuesFree(MTLPixelFormatBGRA8Unorm);
        // Without an error pointer the render fails the same way.
        EXPECT_FALSE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, nullptr));
    }
    expectAllQueuesFree(MTLPixelFormatBGRA8Unorm);
}

TEST_F(RenderFailureTest, NoDestinationGpuFailsWithAnEmptyErrorObject) {
    // The sink captures standard output, where this failure writes its only message.
    StandardOutputSink output;
    RenderCall call = goodCall();
    call.destination = makeTile(kCVPixelFormatType_32BGRA, 32, 18, {}, 1.0, 0xbad);
    NSErrorPtr error;
    EXPECT_FALSE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, &error));
    ASSERT_TRUE(error);
    // Unlike the other failures, this error object is returned empty: no domain, code 0 and no
    // description.
    EXPECT_EQ(error->domain(), "");
    EXPECT_EQ(error->code(), 0);
    EXPECT_FALSE(error->hasDescription());
    EXPECT_EQ(output.lines().back(), "获取GPU失败");
    expectAllQueuesFree(MTLPixelFormatBGRA8Unorm);
}

TEST_F(RenderFailureTest, AMissingShaderLibraryFailsWithTheSystemsError) {
    const TemporaryFolder folder;
    const auto service = NSBundle::bundleForClass("QorviWatermarkPlugIn");
    // The class's bundle now points at an empty folder, so the shader library cannot be found
    // there.
    NSBundle::registerClass("QorviWatermarkPlugIn", NSBundle::bundleWithPath(folder.path().string()));
    RenderCall call = goodCall();
    NSErrorPtr error;
    const bool rendered =
        plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, &error);
    // The service bundle is registered again before any ASSERT can end the test, so later tests
    // still find the shaders.
    NSBundle::registerClass("QorviWatermarkPlugIn", service);

    EXPECT_FALSE(rendered);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "MTLLibraryErrorDomain");
    // The system's error names the folder it searched, which ties the failure to the bundle
    // swapped in above.
    EXPECT_NE(error->localizedDescription().find(folder.path().string()), std::string::npos);
    expectAllQueuesFree(MTLPixelFormatBGRA8Unorm);
}

TEST_F(RenderFailureTest, NoFreePooledQueueFailsAndTakesNothing) {
    std::vector<MTLCommandQueuePtr> taken;
    // These five calls take every queue of the pool of the default GPU at BGRA8, so the render
    // below finds none free.
    for (int i = 0; i < 5; ++i)
        taken.push_back(cache_.commandQueueFor(kMTLDefaultDeviceRegistryID, MTLPixelFormatBGRA8Unorm));
    RenderCall call = goodCall();
    NSErrorPtr error;
    EXPECT_FALSE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("no free command queue"), std::string::npos);
    // Once the queues are given back, the same call succeeds. This shows the failure took nothing
    // and left the pool whole.
    for (const auto& queue : taken) cache_.returnQueueToOwner(queue);
    expectAllQueuesFree(MTLPixelFormatBGRA8Unorm);
    EXPECT_TRUE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, nullptr));
}

TEST_F(RenderFailureTest, AnAbsentInputTextureIsBoundAsItIs) {
    RenderCall call = goodCall();
    // The source has no surface, yet the render still succeeds and leaves every queue free.
    call.sources = {std::make_shared<FxImageTile>(nullptr, kMTLDefaultDeviceRegistryID, FxRect{0, 0, 32, 18},
                                                  FxRect{0, 0, 32, 18}, 1.0, 1.0)};
    EXPECT_TRUE(plugIn_.renderDestinationImage(call.destination, call.sources, call.state, call.time, nullptr));
    expectAllQueuesFree(MTLPixelFormatBGRA8Unorm);
}

}  // namespace
