/*
 * Gives the user default "WebSiteBaseAddress" precedence over the bundle's Info.plist entry of
 * that key.
 */
#include "WebSiteAddress.h"

#include "Foundation/NSUserDefaults.h"

std::optional<std::string> webSiteBaseAddress(const NSBundle& bundle) {
    static const std::string kKey = "WebSiteBaseAddress";
    if (auto configured = NSUserDefaults::standardUserDefaults()->stringForKey(kKey)) return configured;
    return bundle.objectForInfoDictionaryKey(kKey);
}
