// Shader libraries. A bundle's default library holds the shader functions that the bundle's own
// code registered for the bundle's path; the functions are C++ function objects of three kinds.
//
//   MTLRegisterLibraryFunction(bundle->bundlePath(), "watermarkOverlay", MTLKernelFunction(overlay));
//   auto library = device->newDefaultLibraryWithBundle(bundle, &error);
//   auto kernel = library->newFunctionWithName("watermarkOverlay");
//
// Kernel functions run once per threadgroup and walk its threads themselves; a kernel registered as
// an MTLKernelRunFunction is handed a whole row of threadgroups at once instead (as a driver batches
// the threadgroups of one core), and must do exactly what it would do for each of them. Vertex functions
// run once per vertex. Fragment functions colour one span of pixels of one row at a time and store
// the colours into colour attachment 0 themselves (store with MTLTexture::writePixel; a fragment
// function whose colours are texels of a texture of the attachment's format may copy them as they
// are). Varyings are four floats that the rasteriser interpolates linearly across the triangle;
// vertex positions are clip-space positions whose w must be 1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "Metal/MTLTypes.h"

class MTLTexture;

// What an encoder bound for one stage: textures and bytes by index.
class MTLStageBindings {
public:
    static constexpr size_t kSlots = 8;

    // Nothing when that index has no texture (reads of a missing texture give 0 on a GPU).
    MTLTexture* texture(size_t index) const { return index < kSlots ? textures[index].get() : nullptr; }
    // The bytes bound at the index; empty when none.
    std::span<const uint8_t> bytes(size_t index) const {
        return index < kSlots ? std::span<const uint8_t>(buffers[index]) : std::span<const uint8_t>();
    }
    // What an encoder's set calls bind; an index beyond the slots binds nothing.
    void setTexture(std::shared_ptr<MTLTexture> texture, size_t index) {
        if (index < kSlots) textures[index] = std::move(texture);
    }
    void setBytes(const void* bytes, size_t length, size_t index) {
        if (index >= kSlots) return;
        const auto* first = static_cast<const uint8_t*>(bytes);
        buffers[index].assign(first, first + (bytes ? length : 0));
    }

    std::array<std::shared_ptr<MTLTexture>, kSlots> textures;
    std::array<std::vector<uint8_t>, kSlots> buffers;
};

struct MTLKernelInvocation {
    const MTLStageBindings& bindings;
    MTLSize threadgroupPositionInGrid;
    MTLSize threadsPerThreadgroup;
    // The threadgroups from threadgroupPositionInGrid on along x that this call runs; more than one
    // only for an MTLKernelRunFunction.
    uint64_t threadgroupCount = 1;
};
using MTLKernelFunction = std::function<void(const MTLKernelInvocation&)>;
// A kernel function that runs consecutive threadgroups of one row in a single call.
struct MTLKernelRunFunction {
    MTLKernelFunction body;
};

using MTLVaryings = std::array<float, 4>;
struct MTLVertexOut {
    MTLFloat4 position;  // clip space: x right, y up, both -1 to 1 across the viewport; w = 1
    MTLVaryings varyings{};
};
using MTLVertexFunction = std::function<MTLVertexOut(uint32_t vertexID, const MTLStageBindings& bindings)>;

struct MTLFragmentSpan {
    const MTLStageBindings& bindings;
    MTLTexture& target;  // colour attachment 0
    uint64_t y;          // the row
    uint64_t x0, x1;     // pixels x0 <= x < x1 of that row
    MTLVaryings varyings;      // at the centre of pixel x0
    MTLVaryings varyingsStep;  // change from one pixel to the next one on the right
};
using MTLFragmentFunction = std::function<void(const MTLFragmentSpan&)>;
// A fragment function that stores a colour into every pixel of each span it gets and never reads
// colour attachment 0 (a pipeline without blending): a pass's clear of the pixels it draws can never
// show, so the device leaves those pixels out of the clear.
struct MTLOpaqueFragmentFunction {
    MTLFragmentFunction body;
};

using MTLFunctionBody = std::variant<MTLKernelFunction, MTLVertexFunction, MTLFragmentFunction, MTLKernelRunFunction,
                                     MTLOpaqueFragmentFunction>;

enum MTLFunctionType : uint64_t { MTLFunctionTypeVertex = 1, MTLFunctionTypeFragment = 2, MTLFunctionTypeKernel = 3 };

class MTLFunction {
public:
    MTLFunction(std::string name, MTLFunctionBody body) : name_(std::move(name)), body_(std::move(body)) {}
    const std::string& name() const { return name_; }
    MTLFunctionType functionType() const;
    const MTLFunctionBody& body() const { return body_; }

private:
    std::string name_;
    MTLFunctionBody body_;
};

class MTLLibrary {
public:
    explicit MTLLibrary(std::vector<std::shared_ptr<MTLFunction>> functions) : functions_(std::move(functions)) {}
    // Nothing when the library has no function of that name.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;

private:
    std::vector<std::shared_ptr<MTLFunction>> functions_;
};

// Registers a function of the bundle at `bundlePath` under `name` (a later registration of the
// same name replaces it). Libraries loaded afterwards hold it.
void MTLRegisterLibraryFunction(const std::string& bundlePath, const std::string& name, MTLFunctionBody body);
