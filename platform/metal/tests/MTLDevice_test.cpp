/*
 * Tests for the device list, per-device limits, textures and their region copies, textures over
 * surfaces, nearest sampling, and bundle libraries feeding pipeline builds. The device list is
 * process-wide, so the test that adds devices removes them again, and the first test can expect
 * only the default device. Devices with a queue budget or with failing builds are made straight
 * from a description with make_shared and never join the list.
 */
#include "Metal/Metal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <limits>

#include "Foundation/NSBundle.h"
#include "IOSurface/IOSurface.h"

namespace {

// Only the registry ID and the name are set; every other field keeps its default.
MTLDeviceDescription describe(uint64_t registryID, std::string name = "Qorvi CPU Device") {
    MTLDeviceDescription description;
    description.registryID = registryID;
    description.name = std::move(name);
    return description;
}

// The default device is the one MTLCreateSystemDefaultDevice returns, the same pointer as the
// list's only entry.
TEST(MTLDevice, TheSystemStartsWithOneDefaultDevice) {
    const std::vector<MTLDevicePtr> devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->registryID(), kMTLDefaultDeviceRegistryID);
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), devices[0]);
}

// Two devices with the same registry ID are both kept, each appended after the default device in
// the order added.
TEST(MTLDevice, AddedDevicesJoinTheEndOfTheListUntilRemoved) {
    const MTLDevicePtr first = MTLAddDevice(describe(7, "A"));
    const MTLDevicePtr second = MTLAddDevice(describe(7, "B"));
    std::vector<MTLDevicePtr> devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1], first);
    EXPECT_EQ(devices[2], second);
    MTLRemoveDevice(first);
    MTLRemoveDevice(second);
    EXPECT_EQ(MTLCopyAllDevices().size(), 1u);
}

// With a budget of 2 the third queue is refused. Dropping one live queue frees its slot, so the
// budget counts the queues alive now rather than all queues ever made.
TEST(MTLDevice, QueueBudgetCountsLiveQueues) {
    MTLDeviceDescription limited = describe(9);
    limited.maxCommandQueues = 2;
    auto device = std::make_shared<MTLDevice>(limited);
    auto a = device->newCommandQueue();
    auto b = device->newCommandQueue();
    EXPECT_TRUE(a && b);
    EXPECT_EQ(device->newCommandQueue(), nullptr);
    a.reset();
    EXPECT_NE(device->newCommandQueue(), nullptr);
}

// Sides up to 16384 are accepted and 16385 is not; zero sizes, unknown formats and mipmaps are
// refused with a null texture.
TEST(MTLDevice, TexturesAreMadeOnlyForSupportedDescriptors) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    struct Case {
        const char* what;
        MTLPixelFormat format;
        uint64_t width, height;
        bool mipmapped;
        bool made;
    };
    const Case cases[] = {
        {"BGRA", MTLPixelFormatBGRA8Unorm, 3, 2, false, true},
        {"half", MTLPixelFormatRGBA16Float, 3, 2, false, true},
        {"float", MTLPixelFormatRGBA32Float, 16384, 1, false, true},
        {"unknown format", static_cast<MTLPixelFormat>(71), 3, 2, false, false},
        {"zero width", MTLPixelFormatBGRA8Unorm, 0, 2, false, false},
        {"too high", MTLPixelFormatBGRA8Unorm, 2, 16385, false, false},
        {"mipmapped", MTLPixelFormatBGRA8Unorm, 4, 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto texture = device->newTextureWithDescriptor(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(c.format, c.width, c.height, c.mipmapped));
        EXPECT_EQ(texture != nullptr, c.made);
        if (texture) {
            EXPECT_EQ(texture->width(), c.width);
            EXPECT_EQ(texture->pixelFormat(), c.format);
            EXPECT_EQ(texture->deviceRegistryID(), device->registryID());
        }
    }
}

// Region copies fail for regions past the edge, for mip levels other than 0, and for source rows
// shorter than the region's width in bytes.
TEST(MTLTexture, ReplaceRegionAndGetBytesCheckTheRegion) {
    const auto texture = MTLCreateSystemDefaultDevice()->newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 4, 3, false));
    const std::vector<uint8_t> zeros(4 * 4 * 3);  // a new texture's contents are undefined
    ASSERT_TRUE(texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 3), 0, zeros.data(), 16));
    std::vector<uint8_t> rows(2 * 12);  // two rows of three pixels, 12 bytes apart
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i + 1);
    // Pixels 1 to 3 of rows 1 and 2 fit the 4x3 texture exactly.
    EXPECT_TRUE(texture->replaceRegion(MTLRegionMake2D(1, 1, 3, 2), 0, rows.data(), 12));
    EXPECT_FALSE(texture->replaceRegion(MTLRegionMake2D(2, 1, 3, 2), 0, rows.data(), 12));  // beyond the edge
    EXPECT_FALSE(texture->replaceRegion(MTLRegionMake2D(0, 0, 3, 2), 1, rows.data(), 12));  // another level
    EXPECT_FALSE(texture->replaceRegion(MTLRegionMake2D(0, 0, 3, 2), 0, rows.data(), 11));  // rows too short

    // The buffer is filled with 0xee, so any byte the copy missed would show.
    std::vector<uint8_t> out(4 * 4 * 3, 0xee);
    ASSERT_TRUE(texture->getBytes(out.data(), 16, MTLRegionMake2D(0, 0, 4, 3), 0));
    EXPECT_EQ(out[0], 0);                  // untouched
    EXPECT_EQ(out[16 + 4], 1);             // row 1, pixel 1
    // Row 2 of the texture holds the second source row, rows[12] to rows[23], at bytes 4 to 15 of
    // that row. So byte 32 + 4 + 11 is rows[23], which is 24.
    EXPECT_EQ(out[32 + 4 + 11], 24);       // row 2, last byte of the region
    // Byte 0 of a BGRA pixel is blue, and pixel (1, 1) got rows[0] = 1, which reads back as 1 /
    // 255.
    EXPECT_EQ(texture->readPixel(1, 1).b, 1 / 255.0f);
}

TEST(MTLTexture, ATextureOverASurfaceSharesItsMemory) {
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    const auto surface = IOSurface::create(kCVPixelFormatType_64RGBAHalf, 5, 3);
    auto descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA16Float, 5, 3, false);
    const auto texture = device->newTextureWithDescriptor(descriptor, surface, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->iosurface(), surface);
    // The texture takes the surface's row stride rather than a packed stride of its own.
    EXPECT_EQ(texture->bytesPerRow(), surface->bytesPerRow());
    texture->writePixel({1, 0.5f, 0.25f, 1}, 4, 2);
    // In half floats pixel 4 of row 2 is 8 bytes wide, so it starts 4 * 8 bytes into the surface's
    // row. The values 1, 0.5 and 0.25 are exact in half precision, so they compare equal.
    const auto* row = static_cast<const uint8_t*>(surface->baseAddress()) + 2 * surface->bytesPerRow();
    EXPECT_EQ(MTLLoadPixel(MTLPixelFormatRGBA16Float, row + 4 * 8), (MTLFloat4{1, 0.5f, 0.25f, 1}));

    descriptor.pixelFormat = MTLPixelFormatBGRA8Unorm;  // 4 bytes a pixel on an 8-byte surface
    EXPECT_FALSE(device->newTextureWithDescriptor(descriptor, surface, 0));
    descriptor.pixelFormat = MTLPixelFormatRGBA16Float;
    descriptor.width = 6;  // wider than the surface
    EXPECT_FALSE(device->newTextureWithDescriptor(descriptor, surface, 0));
    // A null surface is refused as well.
    EXPECT_FALSE(device->newTextureWithDescriptor(descriptor, nullptr, 0));
}

// Each texel stores its own x and y in red and green, so a sample shows which texel was chosen.
TEST(MTLTexture, NearestSamplingClampsToTheEdges) {
    const auto texture = MTLCreateSystemDefaultDevice()->newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA32Float, 4, 2, false));
    for (uint64_t y = 0; y < 2; ++y)
        for (uint64_t x = 0; x < 4; ++x) texture->writePixel({float(x), float(y), 0, 1}, x, y);
    struct Case {
        float u, v;
        float x, y;
    };
    // u is scaled by the width 4 and v by the height 2. So (0.375, 0.75) lands at (1.5, 1.5) and
    // picks texel (1, 1). (-3, 5) clamps to (0, 1). (1.0, 1.0) lands at (4, 2), past the last
    // texel, and clamps to (3, 1). A NaN u gives column 0.
    const Case cases[] = {{0.125f, 0.25f, 0, 0}, {0.375f, 0.75f, 1, 1}, {0.99f, 0.1f, 3, 0},
                          {-3.0f, 5.0f, 0, 1},   {1.0f, 1.0f, 3, 1},    {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 1}};
    for (const Case& c : cases) {
        const MTLFloat4 texel = texture->sampleNearest(c.u, c.v);
        EXPECT_EQ(texel.r, c.x) << c.u << "," << c.v;
        EXPECT_EQ(texel.g, c.y) << c.u << "," << c.v;
    }
}

// Each test gets a bundle path that no other test of the process (nor another process) has used:
// the functions registered for a path stay registered for the life of the process, so a reused
// path would hand one test the functions of another.
class MTLLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter and the process id together make each folder name unique, within this
        // process and across processes.
        static std::atomic<unsigned> made{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("mtl-library-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".bundle");
        std::filesystem::remove_all(folder_);  // left by an earlier process of the same id
        std::filesystem::create_directories(folder_);
        bundle_ = NSBundle::bundleWithPath(folder_.string());
        ASSERT_TRUE(bundle_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::shared_ptr<NSBundle> bundle_;
};

// Without registered functions, the library is refused with an error that names the folder; a null
// bundle is refused too.
TEST_F(MTLLibraryTest, ABundleWithoutFunctionsHasNoDefaultLibrary) {
    NSErrorPtr error;
    EXPECT_FALSE(MTLCreateSystemDefaultDevice()->newDefaultLibraryWithBundle(bundle_, &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->hasDescription());
    EXPECT_NE(error->localizedDescription().find(folder_.string()), std::string::npos);
    // The error is cleared so that the second call must set a new one.
    error.reset();
    EXPECT_FALSE(MTLCreateSystemDefaultDevice()->newDefaultLibraryWithBundle(nullptr, &error));
    EXPECT_TRUE(error);
}

TEST_F(MTLLibraryTest, PipelinesNeedFunctionsOfTheRightKind) {
    MTLRegisterLibraryFunction(bundle_->bundlePath(), "k", MTLKernelFunction([](const MTLKernelInvocation&) {}));
    MTLRegisterLibraryFunction(bundle_->bundlePath(), "v",
                               MTLVertexFunction([](uint32_t, const MTLStageBindings&) { return MTLVertexOut{}; }));
    MTLRegisterLibraryFunction(bundle_->bundlePath(), "f", MTLFragmentFunction([](const MTLFragmentSpan&) {}));
    const MTLDevicePtr device = MTLCreateSystemDefaultDevice();
    NSErrorPtr error;
    const auto library = device->newDefaultLibraryWithBundle(bundle_, &error);
    ASSERT_TRUE(library);
    // The names come back in name order, not in the k, v, f order in which they were registered.
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"f", "k", "v"}));
    EXPECT_EQ(library->newFunctionWithName("k")->functionType(), MTLFunctionTypeKernel);
    EXPECT_FALSE(library->newFunctionWithName("missing"));

    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        MTLPixelFormat format;
        bool built;
    };
    // Only the complete case builds, and each failing case leaves the error set. A kernel used as
    // fragment function is refused just like a missing one.
    const Case cases[] = {
        {"complete", "v", "f", MTLPixelFormatBGRA8Unorm, true},
        {"no vertex function", "missing", "f", MTLPixelFormatBGRA8Unorm, false},
        {"no fragment function", "v", "missing", MTLPixelFormatBGRA8Unorm, false},
        {"kernel as fragment", "v", "k", MTLPixelFormatBGRA8Unorm, false},
        {"no format", "v", "f", MTLPixelFormatInvalid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MTLRenderPipelineDescriptor descriptor;
        descriptor.label = "test";
        descriptor.vertexFunction = library->newFunctionWithName(c.vertex);
        descriptor.fragmentFunction = library->newFunctionWithName(c.fragment);
        descriptor.colorAttachments[0].pixelFormat = c.format;
        // The error is cleared for each case, so an error from an earlier case cannot count.
        error.reset();
        const auto pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        EXPECT_EQ(pipeline != nullptr, c.built);
        EXPECT_EQ(error == nullptr, c.built);
        if (error) {
            EXPECT_TRUE(error->hasDescription());
        }
    }
    // A null error pointer is accepted here, where the build succeeds.
    EXPECT_TRUE(device->newComputePipelineStateWithFunction(library->newFunctionWithName("k"), nullptr));
    // A vertex function does not make a compute pipeline, and neither does no function at all.
    EXPECT_FALSE(device->newComputePipelineStateWithFunction(library->newFunctionWithName("v"), &error));
    EXPECT_FALSE(device->newComputePipelineStateWithFunction(nullptr, &error));

    // failsPipelineBuilds makes even a valid kernel fail, still with a described error.
    MTLDeviceDescription failingDescription = describe(3);
    failingDescription.failsPipelineBuilds = true;
    auto failing = std::make_shared<MTLDevice>(failingDescription);
    error.reset();
    EXPECT_FALSE(failing->newComputePipelineStateWithFunction(library->newFunctionWithName("k"), &error));
    EXPECT_TRUE(error && error->hasDescription());
}

}  // namespace
