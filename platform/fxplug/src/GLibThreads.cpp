/*
 * Installs a GLib log handler that turns GLib's message about a thread it could not create into
 * dispatch_end_without_thread with the message's reason. Every message, matched or not, is still
 * passed to GLib's default handler.
 */
#include "GLibThreads.h"

#include <glib.h>

#include <string>

#include "Dispatch/Dispatch.h"

namespace {

void onGLibError(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (message) {
        const std::string_view reason = glibThreadFailureReason(message);
        // Only thread-creation failures end the program here, before GLib's own handling runs.
        if (!reason.empty()) dispatch_end_without_thread(std::string(reason));
    }
    g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

std::string_view glibThreadFailureReason(std::string_view message) {
    // g_thread_new: "creating thread '<name>': Error creating thread: <strerror>"
    static constexpr std::string_view kMarker = "Error creating thread";
    const size_t at = message.find(kMarker);
    if (at == std::string_view::npos) return {};
    std::string_view reason = message.substr(at + kMarker.size());
    while (!reason.empty() && (reason.front() == ':' || reason.front() == ' ')) reason.remove_prefix(1);
    return reason.empty() ? std::string_view("unknown reason") : reason;
}

void endProgramWhenGLibCannotStartAThread() {
    // Only the "GLib" domain's error-level messages reach the handler.
    g_log_set_handler("GLib", GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), onGLibError,
                      nullptr);
}
