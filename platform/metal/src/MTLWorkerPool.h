// The threads that stand in for a GPU's cores: as many as the machine has (at most 8), shared by
// every device and every command buffer of the process.
#pragma once

#include <cstddef>
#include <functional>

namespace mtl_detail {

// Runs body(i) for every i in [0, count) on the pool's threads and the calling thread, and
// returns when all have run. Several callers may run at once; each makes progress on its own
// thread even when the pool is busy. The first exception thrown by `body` is thrown again here
// once every index has been handled.
void parallelFor(size_t count, const std::function<void(size_t)>& body);

}  // namespace mtl_detail
