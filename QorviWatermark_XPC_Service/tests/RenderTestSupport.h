// What the render tests share: the service bundle, tiles over surfaces of one colour, plug-in
// states of records whose watermark stands still, and a look at a bridge's engine.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSBundle.h"
#include "FxMyParaameter.h"
#include "FxPlug/FxImageTile.h"
#include "FxPlug/FxTileableEffect.h"
#include "IOSurface/IOSurface.h"
#include "LibQorvilineWatermark.h"
#include "Metal/Metal.h"
#include "Shaders.h"
#include "TestCellBridge.h"
#include "../../platform/foundation/tests/TemporaryFolder.h"

struct TestCellBridgeProbe {
    static const LibQorvilineWatermark& engine(const TestCellBridge& bridge) { return *bridge._engine; }
};

namespace render_test {

// The class's bundle is the built service bundle, or a stand-in folder while it is not built;
// its library gets the shaders at once, as the first cache would put them there.
inline std::shared_ptr<NSBundle> useServiceBundle() {
    static const std::shared_ptr<NSBundle> bundle = [] {
        std::shared_ptr<NSBundle> built = NSBundle::bundleWithPath(QW_SERVICE_BUNDLE);
        if (built) return built;
        static const TemporaryFolder folder;
        return NSBundle::bundleWithPath(folder.path().string());
    }();
    NSBundle::registerClass("QorviWatermarkPlugIn", bundle);
    registerWatermarkShaders(bundle->bundlePath());
    return bundle;
}

inline std::shared_ptr<FxImageTile> makeTile(OSType format, int32_t width, int32_t height, MTLFloat4 fill,
                                             double scale = 1.0,
                                             uint64_t registryID = kMTLDefaultDeviceRegistryID) {
    auto surface = IOSurface::create(format, width, height);
    const auto metalFormat = *MTLPixelFormatOfSurfaceFormat(format);
    auto* base = static_cast<uint8_t*>(surface->baseAddress());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            MTLStorePixel(metalFormat, base + y * surface->bytesPerRow() + x * surface->bytesPerElement(), fill);
    const FxRect bounds{0, 0, width, height};
    return std::make_shared<FxImageTile>(std::move(surface), registryID, bounds, bounds, scale, scale);
}

inline MTLFloat4 pixelOf(const FxImageTile& tile, size_t x, size_t y) {
    const IOSurface& surface = *tile.ioSurface();
    const auto* base = static_cast<const uint8_t*>(surface.baseAddress());
    return MTLLoadPixel(*MTLPixelFormatOfSurfaceFormat(surface.pixelFormat()),
                        base + y * surface.bytesPerRow() + x * surface.bytesPerElement());
}

// The defaults with every motion off: the picture depends only on the values.
inline FxMyParaameter stillRecord() {
    FxMyParaameter record = FxMyParaameter::defaultParameters();
    record.posXType = 0;
    record.posYType = 0;
    record.rotationType = 0;
    record.fontSizeScaleSwings = 0;
    return record;
}

inline FxPluginState stateOf(const FxMyParaameter& record) { return FxMyParaameter::encodeState(record); }

}  // namespace render_test
