/*
 * Checks that constructing an engine creates its implementation object and that destroying it
 * succeeds.
 */
#include <gtest/gtest.h>

#include "LibQorvilineWatermark.h"

TEST(Engine, ConstructsAndDestroys) {
    LibQorvilineWatermark engine;
    EXPECT_TRUE(engine.impl != nullptr);
}
