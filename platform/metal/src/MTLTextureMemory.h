// Memory for textures of their own, as a GPU driver keeps it: blocks of freed textures are kept
// (up to a bound) and handed to the next texture of the same size, so that a texture made anew for
// every frame costs neither page faults nor zeroing. Contents of a new block are undefined, as
// those of a new texture are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mtl_detail {

struct TextureMemoryRelease {
    size_t size;
    void operator()(uint8_t* block) const;
};
using TextureMemory = std::unique_ptr<uint8_t[], TextureMemoryRelease>;

// A block of `size` bytes, aligned for 64-byte rows.
TextureMemory acquireTextureMemory(size_t size);

}  // namespace mtl_detail
