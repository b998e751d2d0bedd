/*
 * Checks that glibThreadFailureReason returns the text after "Error creating thread: " for a
 * thread-creation message, "unknown reason" when none follows, and an empty string for any other
 * message, including an empty one.
 */
#include "../src/GLibThreads.h"

#include <gtest/gtest.h>

#include <string>

TEST(GLibThreads, OnlyAThreadCreationFailureHasAReason) {
    const struct {
        const char* message;
        const char* reason;
    } cases[] = {
        {"creating thread '[pango] FcInit': Error creating thread: Resource temporarily unavailable",
         "Resource temporarily unavailable"},
        {"creating thread 'pool': Error creating thread", "unknown reason"},
        {"g_hash_table_lookup: assertion 'hash_table != NULL' failed", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(glibThreadFailureReason(c.message)), c.reason) << c.message;
}
