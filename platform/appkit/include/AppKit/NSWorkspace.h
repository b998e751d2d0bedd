// The user's workspace: opening web addresses in the user's default browser.
//
//   if (auto url = NSURL::URLWithString(base + "/apps")) NSWorkspace::sharedWorkspace()->openURL(*url);
//
// Only an http or https URL with a host is opened. It is handed, as the one argument and without
// a shell, to the program that the environment variable QW_URL_OPENER names, or to xdg-open.
#pragma once

#include "Foundation/NSURL.h"

#include <memory>

class NSWorkspace {
public:
    static std::shared_ptr<NSWorkspace> sharedWorkspace();
    // True when the opener was started and reported success (exit status 0).
    bool openURL(const NSURL& url) const;
};
