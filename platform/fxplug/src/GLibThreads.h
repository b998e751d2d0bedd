// GLib, beneath the text layout, starts threads of its own (Pango's font loading) and ends the
// process with a trap when the system gives it none. Under a process limit the service must end
// as the rest of it does instead: status 1 and "cannot start a thread: <reason>".
#pragma once

#include <string_view>

// Makes GLib's failure to start a thread end the program through dispatch_end_without_thread.
// Every other GLib message keeps GLib's own handling.
void endProgramWhenGLibCannotStartAThread();

// The reason in GLib's message about a thread it could not create, or nothing when the message
// is about something else.
std::string_view glibThreadFailureReason(std::string_view message);
