// Loading a URL's contents synchronously, on the calling thread: an HTTP(S) GET with the
// platform's defaults (a time-out of 60 seconds, TLS certificates and host names verified,
// redirects followed within http and https). No status code is examined: the body is the answer.
//
//   NSErrorPtr error;
//   if (auto text = stringWithContentsOfURL(*url, &error)) { ... } else NSLog(error->localizedDescription());
#pragma once

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::chrono::seconds kURLLoadingTimeout{60};
// An answer larger than this is refused: no server makes the program hold unbounded memory.
inline constexpr size_t kURLLoadingMaxBytes = 8 * 1024 * 1024;

// The bytes of the answer; nothing, with an error, when the URL is not http or https, the load
// fails or times out, or the answer is too large.
std::optional<std::string> dataWithContentsOfURL(const NSURL& url, NSErrorPtr* error,
                                                 std::chrono::seconds timeout = kURLLoadingTimeout);
// The answer as UTF-8 text; as dataWithContentsOfURL, and nothing, with an error, when the bytes
// are not UTF-8.
std::optional<std::string> stringWithContentsOfURL(const NSURL& url, NSErrorPtr* error,
                                                   std::chrono::seconds timeout = kURLLoadingTimeout);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUTF8(std::string_view bytes);
