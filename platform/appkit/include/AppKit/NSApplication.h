// The application: its delegate, main menu and windows, made from the main interface file, and
// the event loop that shows the windows and lets the user work them.
//
//   int main(int argc, char** argv) { return NSApplicationMain(argc, argv); }
//
// NSApplicationMain reads the main interface that the main bundle's Info.plist names under
// "NSMainNibFile": the resource `<name>.json`,
//
//   {"delegate": {"class": "AppDelegate"},
//    "windows": [{"title": "…", "frame": [0, 0, 480, 270], "outlet": "window"}],
//    "menu": {"title": "…", "items": [{"title": "联系我们", "action": "adout_us:"}]}}
//
// creates the delegate (a class registered with registerDelegateClass), the windows (each given
// to the delegate's outlet that "outlet" names) and the main menu (its items send their actions
// to the delegate), tells the delegate that launching has finished, and runs the event loop.
//
// The event loop is the console's: the visible windows and the menu are shown on standard error,
// and each line of the shared input (NSInputLines.h, the same lines that alerts read) is the
// title of what the user picks: a button of a window presses it, an entry of a popup button
// selects it, a menu item chooses it. A line that names nothing gets a short hint. The end of
// input closes the windows; the application then ends with its exit status: 0 unless the
// program set another (setExitStatus), for instance to tell a script that its last action failed.
//
// A launch that cannot be completed (no main interface, an unknown delegate class, a delegate
// that raises NSInternalInconsistencyException while launching) ends with one line on standard
// error and status 1; so does any other exception that reaches NSApplicationMain.
#pragma once

#include "AppKit/NSInputLines.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSNibConnections.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct NSNotification {
    std::string name;
};

inline const std::string NSApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";

class NSApplication;

// The application's delegate; the main interface's menu items send their actions to it.
class NSApplicationDelegate : public NSActionTarget {
public:
    virtual void applicationDidFinishLaunching(const NSNotification& notification);
    virtual bool applicationShouldTerminateAfterLastWindowClosed(const NSApplication& sender);
    // The main interface connects a window to the outlet `name`; false when there is none.
    virtual bool setWindowOutlet(std::string_view name, const std::shared_ptr<NSWindow>& window);

    bool performAction(std::string_view action, const NSViewPtr& sender) override;
    bool hasAction(std::string_view action) const override;
};

class NSApplication {
public:
    using Output = std::function<void(std::string_view text)>;
    using DelegateFactory = std::function<std::shared_ptr<NSApplicationDelegate>()>;

    // Reads the user's lines from `input` (standard input's when null) and shows the screen
    // through `output` (standard error when empty).
    explicit NSApplication(std::shared_ptr<NSInputLineSource> input = nullptr, Output output = {});

    // The application of the process (made on first use with standard input and standard error).
    static std::shared_ptr<NSApplication> sharedApplication();
    static void setSharedApplication(std::shared_ptr<NSApplication> application);

    // Delegate classes by the names main interface files use.
    static bool registerDelegateClass(const std::string& className, DelegateFactory factory);

    const std::shared_ptr<NSApplicationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<NSApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<NSMenu>& mainMenu() const { return mainMenu_; }
    void setMainMenu(std::shared_ptr<NSMenu> menu) { mainMenu_ = std::move(menu); }
    const std::vector<std::shared_ptr<NSWindow>>& windows() const { return windows_; }
    void addWindow(std::shared_ptr<NSWindow> window);

    // Makes the delegate, windows and menu of the main interface `name` of `bundle`; false, with
    // an error naming the problem, when the file is missing or malformed or names what the
    // program does not have.
    bool loadMainInterface(const std::string& name, const NSBundle& bundle, NSErrorPtr* error);

    // Finishes launching (the delegate's applicationDidFinishLaunching), shows the windows and
    // runs the event loop until the input ends, then closes the windows and answers the exit
    // status. What the delegate raises while launching or acting passes to the caller.
    int run();

    // The status the application ends with when the input ends, 0 until set; the last value set
    // wins. The application gives it no meaning of its own: the program's controllers decide it.
    int exitStatus() const { return exitStatus_; }
    void setExitStatus(int status) { exitStatus_ = status; }

    // One line of the user's input: presses, selects or chooses what it names. False, after a
    // hint, when it names nothing on the screen.
    bool handleLine(const std::string& line);
    // The screen as the user sees it: the visible windows and the main menu.
    std::string screenText() const;

private:
    void show(std::string_view text) const;

    std::shared_ptr<NSInputLineSource> input_;
    Output output_;
    std::shared_ptr<NSApplicationDelegate> delegate_;
    std::shared_ptr<NSMenu> mainMenu_;
    std::vector<std::shared_ptr<NSWindow>> windows_;
    int exitStatus_ = 0;
};

// The application's entry point: loads the main interface of the main bundle into the shared
// application and runs it; the process ends with the run's status. Does not return.
[[noreturn]] int NSApplicationMain(int argc, char** argv);
