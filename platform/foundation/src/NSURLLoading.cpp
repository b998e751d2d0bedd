/*
 * Loads the body of an http or https URL into memory with libcurl, capped at kURLLoadingMaxBytes,
 * and reports failures as NSErrors. dataWithContentsOfURL sets up one easy handle per call and
 * collects the body through appendBody into a Body. stringWithContentsOfURL adds a UTF-8 check
 * through isValidUTF8.
 */
#include "Foundation/NSURLLoading.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct Body {
    std::string bytes;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* context) {
    auto* body = static_cast<Body*>(context);
    const size_t length = size * count;
    // Returning fewer bytes than were given makes curl end the transfer with a write error;
    // tooLarge records why it ended.
    if (body->bytes.size() + length > kURLLoadingMaxBytes) {
        body->tooLarge = true;
        return 0;  // stops the transfer
    }
    body->bytes.append(data, length);
    return length;
}

struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

void initialiseOnce() {
    static std::once_flag once;
    // curl_global_init must run before any handle exists and must not run concurrently, so it runs
    // once per process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> dataWithContentsOfURL(const NSURL& url, NSErrorPtr* error, std::chrono::seconds timeout) {
    if (!url.isWebURL()) {
        NSSetError(error, NSError::withDescription("Unsupported URL: " + url.absoluteString()));
        return std::nullopt;
    }
    initialiseOnce();
    // The deleter cleans up the handle on every return.
    const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        NSSetError(error, NSError::withDescription("Cannot start a URL load"));
        return std::nullopt;
    }
    Body body;
    char message[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.absoluteString().c_str());
    // Only http and https are allowed, after redirects too, and at most 16 redirects are followed.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 16L);
    // A timeout of 0 means curl never times out.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    const CURLcode result = curl_easy_perform(handle);
    // Checked before the curl result, because the cut-off transfer also fails there.
    if (body.tooLarge) {
        NSSetError(error, NSError::withDescription("The answer of " + url.absoluteString() + " is larger than " +
                                                   std::to_string(kURLLoadingMaxBytes) + " bytes"));
        return std::nullopt;
    }
    if (result != CURLE_OK) {
        // Uses curl's detailed message when it wrote one, and the generic text for the code
        // otherwise.
        const std::string what = message[0] ? message : curl_easy_strerror(result);
        NSSetError(error, std::make_shared<NSError>("NSURLErrorDomain", static_cast<int64_t>(result),
                                                    "Cannot load " + url.absoluteString() + ": " + what));
        return std::nullopt;
    }
    return std::move(body.bytes);
}

std::optional<std::string> stringWithContentsOfURL(const NSURL& url, NSErrorPtr* error, std::chrono::seconds timeout) {
    auto bytes = dataWithContentsOfURL(url, error, timeout);
    if (!bytes) return std::nullopt;
    if (!isValidUTF8(*bytes)) {
        NSSetError(error, NSError::withDescription("The answer of " + url.absoluteString() + " is not UTF-8 text"));
        return std::nullopt;
    }
    return bytes;
}

bool isValidUTF8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            // Continuation bytes 80–BF and bytes F8–FF cannot start a sequence.
            return false;
        }
        // Fewer bytes are left than the lead byte announces.
        if (bytes.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values above U+10FFFF and surrogates: C0 80 decodes to 0, which
        // is below 0x80, and ED A0 80 decodes to 0xD800.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        i += length;
    }
    return true;
}
