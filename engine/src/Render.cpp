#include "LibQorvilineWatermark.h"

// Placeholder: the renderer is being built.
std::vector<uint8_t> LibQorvilineWatermark::render() { return {}; }
