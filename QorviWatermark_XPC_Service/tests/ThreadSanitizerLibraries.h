// For test programs that render on several threads under ThreadSanitizer. fontconfig, glib, Pango,
// HarfBuzz, Cairo and pixman are not built with it: they guard their caches with atomics and locks
// of their own that it cannot see, and report their own thread-safe work as races. These races are
// left out; races in our code still show. glib's slice allocator hands memory between threads the
// same way, so it is told to use plain malloc before glib starts.
#pragma once

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QW_UNDER_THREAD_SANITIZER 1
#endif
#endif

#ifdef QW_UNDER_THREAD_SANITIZER
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpangocairo-1.0.so\n"
           "race:libharfbuzz.so\n"
           "race:libcairo.so\n"
           "race:libpixman-1.so\n"
           "race:libfreetype.so\n";
}

namespace {
const bool kGlibUsesMalloc = [] { return ::setenv("G_SLICE", "always-malloc", 0) == 0; }();
}  // namespace
#endif
