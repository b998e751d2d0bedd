// The web site base address: scheme and host of the maker's web site, without a trailing slash,
// to which the service appends its paths ("/qorviwatermarkplugin", "/apps", the page query).
//
//   if (auto base = webSiteBaseAddress(*NSBundle::mainBundle())) { ... *base + "/apps" ... }
#pragma once

#include "Foundation/NSBundle.h"

#include <optional>
#include <string>

// The user default "WebSiteBaseAddress" when it is set, otherwise the bundle's Info.plist value
// of that key; nothing when neither is set.
std::optional<std::string> webSiteBaseAddress(const NSBundle& bundle);
