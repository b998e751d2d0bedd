// The user's workspace: opening web addresses in the user's default browser.
//
//   if (auto url = NSURL::URLWithString(base + "/apps")) NSWorkspace::sharedWorkspace()->openURL(*url);
//
// Only an http or https URL with a host is opened. It is handed, as the one argument and without
// a shell, to the program that the environment variable QW_URL_OPENER names, or to xdg-open
// (looked up in PATH when the name has no slash).
//
// openURL never waits for the opener: a browser may take its time or keep running, and the
// caller (a render, a modal alert's answer) must go on at once. The opener is started through a
// short-lived intermediate process that is reaped before openURL returns, so no thread is started
// and no exited child is left behind; the opener itself belongs to no one in this process.
#pragma once

#include "Foundation/NSURL.h"

#include <memory>

class NSWorkspace {
public:
    static std::shared_ptr<NSWorkspace> sharedWorkspace();
    // True when the opener program was started (its program image replaced the starting process);
    // what it then does, and its exit status, are not awaited. False, with a log line naming the
    // opener, when it cannot be started (not found, not executable, no process to start it in),
    // and false without a line for a URL that is not a web URL.
    bool openURL(const NSURL& url) const;
};
