/*
 * Ties the installer's application delegate into the app framework. A registration at static
 * initialisation lets NSApplication build it by the name "AppDelegate", the main interface hands
 * it the window through setWindowOutlet, and menu actions arrive by selector name through
 * performAction, which dispatches via one static table. At launch the storyboard's MyVC scene
 * becomes the window's content; each failure on that path throws NSInternalInconsistencyException
 * rather than leaving a half-built window, so the window outlet must be connected before launch
 * finishes. The two menu actions open pages under a base address and silently give up when no web
 * address results.
 */
#include "AppDelegate.h"

#include "AppKit/NSException.h"
#include "AppKit/NSStoryboard.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "MyVC.h"

namespace {

// No outlets, two actions; the keys are the selector names with their trailing colon, which is how
// performAction and hasAction look them up.
const NSNibConnectionTable<AppDelegate>& actions() {
    static const NSNibConnectionTable<AppDelegate> table({}, {
                                                                 {"adout_us:", &AppDelegate::adout_us},
                                                                 {"more_excellent_app:", &AppDelegate::more_excellent_app},
                                                             });
    return table;
}

// The setting: the user's default when set, otherwise the bundle's Info.plist.
std::optional<std::string> webSiteBaseAddress() {
    constexpr const char* kKey = "WebSiteBaseAddress";
    // A user default, when present, overrides the bundle's Info.plist value; with neither, the
    // result is empty and no page opens.
    if (auto configured = NSUserDefaults::standardUserDefaults()->stringForKey(kKey)) return configured;
    return NSBundle::mainBundle()->objectForInfoDictionaryKey(kKey);
}

// Runs during static initialisation, so the factory is registered before the application looks up
// its delegate class.
[[maybe_unused]] const bool kRegistered =
    NSApplication::registerDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });

}  // namespace

void AppDelegate::applicationDidFinishLaunching(const NSNotification&) {
    NSErrorPtr error;
    const auto storyboard = NSStoryboard::storyboardWithName("Storyboard", NSBundle::mainBundle(), &error);
    if (!storyboard) throw NSInternalInconsistencyException(error->localizedDescription());
    const auto controller = storyboard->instantiateControllerWithIdentifier("MyVCid", &error);
    if (!controller) throw NSInternalInconsistencyException(error->localizedDescription());
    const auto installer = std::dynamic_pointer_cast<MyVC>(controller);
    if (!installer) throw NSInternalInconsistencyException("the storyboard scene \"MyVCid\" is not a MyVC");
    // Checked after the controller is built, so a missing window outlet is reported only once the
    // storyboard has loaded cleanly.
    if (!window) throw NSInternalInconsistencyException("the main interface connects no window to the delegate");
    window->setContentViewController(installer);
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed(const NSApplication&) { return true; }

void AppDelegate::adout_us(const NSViewPtr&) { openSitePage("/contact"); }

void AppDelegate::more_excellent_app(const NSViewPtr&) { openSitePage("/shop"); }

void AppDelegate::openSitePage(const std::string& path) {
    const auto base = webSiteBaseAddress();
    if (!base) return;
    const auto url = NSURL::URLWithString(*base + path);
    // A string that fails to parse, or that parses to something other than a web address, is
    // dropped rather than opened.
    if (!url || !url->isWebURL()) return;
    NSWorkspace::sharedWorkspace()->openURL(*url);
}

bool AppDelegate::setWindowOutlet(std::string_view name, const std::shared_ptr<NSWindow>& connected) {
    // Any other name returns false, telling the caller this delegate has no such outlet.
    if (name != "window") return false;
    window = connected;
    return true;
}

bool AppDelegate::performAction(std::string_view action, const NSViewPtr& sender) {
    return actions().performAction(*this, action, sender);
}

bool AppDelegate::hasAction(std::string_view action) const { return actions().hasAction(action); }
