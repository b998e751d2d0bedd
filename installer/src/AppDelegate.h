// The installer application's delegate: at launch it puts the installer window's controller
// (MyVC, from the storyboard "Storyboard", scene "MyVCid") into the main window; closing that
// window ends the application; two menu items open the contact and further-products pages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"

class AppDelegate : public NSApplicationDelegate {
public:
    AppDelegate() = default;  // `window` starts empty; the main interface connects it

    void applicationDidFinishLaunching(const NSNotification& notification) override;
    bool applicationShouldTerminateAfterLastWindowClosed(const NSApplication& sender) override;

    // Menu actions; the sender is ignored.
    void adout_us(const NSViewPtr& sender);
    void more_excellent_app(const NSViewPtr& sender);

    // The main window, connected by the main interface.
    std::shared_ptr<NSWindow> window;

    bool setWindowOutlet(std::string_view name, const std::shared_ptr<NSWindow>& window) override;
    bool performAction(std::string_view action, const NSViewPtr& sender) override;
    bool hasAction(std::string_view action) const override;

private:
    // Opens the web site base address followed by `path` in the browser, when that forms a
    // valid web address; otherwise does nothing. The outcome is not consulted.
    static void openSitePage(const std::string& path);
};
