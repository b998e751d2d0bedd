/*
 * Recycles texture memory. The release functor puts a freed block into a pool keyed by size while
 * the pool stays within kKeptBytes, and frees it otherwise. acquireTextureMemory first takes a
 * pooled block of exactly the requested size, and only then allocates a new 64-byte-aligned one.
 */
#include "MTLTextureMemory.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace mtl_detail {
namespace {

// Kept blocks stay below this many bytes in all: enough for the textures of a few 4K frames.
constexpr size_t kKeptBytes = size_t{256} << 20;
constexpr size_t kAlignment = 64;

struct Kept {
    std::mutex lock;
    std::multimap<size_t, uint8_t*> blocks;
    size_t bytes = 0;
};

Kept& kept() {
    static Kept* const instance = new Kept;  // outlives every texture, even at exit
    return *instance;
}

}  // namespace

void TextureMemoryRelease::operator()(uint8_t* block) const {
    if (!block) return;
    Kept& k = kept();
    {
        const std::lock_guard guard(k.lock);
        // A block that would push the pool over the limit is freed outside the lock.
        if (k.bytes + size <= kKeptBytes) {
            k.blocks.emplace(size, block);
            k.bytes += size;
            return;
        }
    }
    std::free(block);
}

TextureMemory acquireTextureMemory(size_t size) {
    Kept& k = kept();
    {
        const std::lock_guard guard(k.lock);
        // Only an exact size match is reused; a larger pooled block is never split.
        const auto found = k.blocks.find(size);
        if (found != k.blocks.end()) {
            uint8_t* block = found->second;
            k.blocks.erase(found);
            k.bytes -= size;
            return TextureMemory(block, TextureMemoryRelease{size});
        }
    }
    // aligned_alloc needs the size to be a multiple of the alignment: 100 bytes rounds to 128, and
    // 0 becomes 64.
    const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded));
    if (!block) throw std::bad_alloc();
    // The functor records the requested size rather than the rounded one, so the block goes back
    // under the same key it is looked up by.
    return TextureMemory(block, TextureMemoryRelease{size});
}

}  // namespace mtl_detail
