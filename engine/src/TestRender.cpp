#include "LibQorvilineWatermark.h"

// Placeholder: the shaped-text renderer is being built.
std::vector<uint8_t> LibQorvilineWatermark::test() { return {}; }
