// The application: the main interface file (delegate, windows, menu) and the console event
// loop that shows the screen and turns each line of input into a press, a choice or a hint.
#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSPopUpButton.h"
#include "AppKit/NSTextField.h"
#include "TestBundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records launches, actions and the termination question in `events`, builds the window's content
// on launch, and accepts one window outlet and three actions.
class TestDelegate : public NSApplicationDelegate {
public:
    std::shared_ptr<NSWindow> window;
    std::vector<std::string> events;
    std::function<void()> onInstall;  // what the program does on "install:", besides recording it

    void applicationDidFinishLaunching(const NSNotification& notification) override {
        // The run test shows the name reaching the record as
        // NSApplicationDidFinishLaunchingNotification.
        events.push_back("launched " + notification.name);
        // The window's content: a label, a popup and a button whose action comes back here.
        auto content = std::make_shared<NSView>();
        auto label = std::make_shared<NSTextField>();
        label->setStringValue("你好");
        auto popup = std::make_shared<NSPopUpButton>();
        popup->addItemWithTitle("中文");
        popup->addItemWithTitle("英文");
        // The target is the delegate itself through `self`, so choosing a popup item reaches
        // performAction as language:.
        popup->setTarget(shared_from_this());
        popup->setAction("language:");
        auto button = std::make_shared<NSButton>();
        button->setTitle("安装");
        button->setTarget(shared_from_this());
        button->setAction("install:");
        // The order of adding is the order on screen: label, popup, button.
        for (const auto& view : std::vector<NSViewPtr>{label, popup, button}) content->addSubview(view);
        if (window) window->setContentView(content);
    }
    // Records whether the first window was still visible when asked; the run test expects no, so
    // the window is closed before this question.
    bool applicationShouldTerminateAfterLastWindowClosed(const NSApplication& sender) override {
        events.push_back(std::string("asked to end, window visible: ") +
                         (sender.windows().front()->isVisible() ? "yes" : "no"));
        return true;
    }
    // Accepts only the outlet named window; any other name makes loading fail, as the door case
    // shows.
    bool setWindowOutlet(std::string_view name, const std::shared_ptr<NSWindow>& connected) override {
        if (name != "window") return false;
        window = connected;
        return true;
    }
    bool performAction(std::string_view action, const NSViewPtr&) override {
        // Refuses anything hasAction does not list; the record keeps the action name with its
        // colon.
        if (!hasAction(action)) return false;
        events.emplace_back(action);
        if (action == "install:" && onInstall) onInstall();
        return true;
    }
    bool hasAction(std::string_view action) const override {
        return action == "install:" || action == "language:" || action == "contact:";
    }

    // Returns null unless `self` was set, as the registered factory does.
    std::shared_ptr<TestDelegate> shared_from_this() { return self.lock(); }
    std::weak_ptr<TestDelegate> self;
};

// Registers the factory during static initialisation, before any test loads an interface that
// names TestDelegate.
const bool kRegistered = NSApplication::registerDelegateClass("TestDelegate", [] {
    auto delegate = std::make_shared<TestDelegate>();
    delegate->self = delegate;
    return delegate;
});

// Main interface: the delegate class, one window bound to the window outlet, and a menu whose item
// sends contact:.
const char* kInterface = R"({
  "delegate": {"class": "TestDelegate"},
  "windows": [{"title": "主窗口", "frame": [0, 0, 300, 200], "outlet": "window"}],
  "menu": {"title": "App", "items": [{"title": "联系我们", "action": "contact:"}]}
})";

struct Console {
    std::string shown;
    // Builds an application that reads the given lines as input and appends everything it shows to
    // `shown`.
    std::shared_ptr<NSApplication> application(std::vector<std::string> lines) {
        return std::make_shared<NSApplication>(std::make_shared<NSScriptedLines>(std::move(lines)),
                                               [this](std::string_view text) { shown += text; });
    }
};

TEST(Application, LoadsTheDelegateWindowsAndMenuOfTheMainInterface) {
    ASSERT_TRUE(kRegistered);
    TestBundle files;
    files.writeResource("Main.json", kInterface);
    Console console;
    const auto application = console.application({});
    NSErrorPtr error;
    ASSERT_TRUE(application->loadMainInterface("Main", *files.bundle(), &error)) << error->localizedDescription();
    const auto delegate = std::dynamic_pointer_cast<TestDelegate>(application->delegate());
    ASSERT_NE(delegate, nullptr);
    ASSERT_EQ(application->windows().size(), 1u);
    EXPECT_EQ(delegate->window, application->windows().front());
    EXPECT_EQ(delegate->window->title(), "主窗口");
    EXPECT_EQ(delegate->window->frame(), NSMakeRect(0, 0, 300, 200));
    ASSERT_NE(application->mainMenu(), nullptr);
    // The menu item's action goes to the delegate, which records it.
    EXPECT_TRUE(application->mainMenu()->itemWithTitle("联系我们")->performAction());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"contact:"}));
}

TEST(Application, ADamagedMainInterfaceIsReported) {
    const struct {
        const char* text;  // nothing: no file
        const char* reported;
    } cases[] = {
        {nullptr, "no such resource in the bundle"},
        {"[", "not JSON"},
        {"[]", "not a JSON object"},
        {"{}", "no \"delegate\" object"},
        {R"({"delegate": {"class": 7}})", "delegate: \"class\" is not a text"},
        {R"({"delegate": {"class": "Nobody"}})", "the delegate's class \"Nobody\" is not known"},
        {R"({"delegate": {"class": "TestDelegate"}, "windows": {}})", "\"windows\" is not a list"},
        {R"({"delegate": {"class": "TestDelegate"}, "windows": [{"outlet": "door"}]})",
         "windows[0]: the delegate has no window outlet \"door\""},
        {R"({"delegate": {"class": "TestDelegate"}, "windows": [{"frame": [0, 0]}]})",
         "windows[0]: \"frame\" is not [x, y, width, height]"},
        {R"({"delegate": {"class": "TestDelegate"}, "menu": {"items": [{"title": "x", "action": "fly:"}]}})",
         "menu.items[0]: the delegate has no action \"fly:\""},
        {R"({"delegate": {"class": "TestDelegate"}, "menu": {"items": [{"title": 1}]}})",
         "menu.items[0]: \"title\" is not a text"},
    };
    // Each case gets its own bundle and application, so every failed load is checked to leave no
    // delegate and no windows.
    for (const auto& c : cases) {
        TestBundle files;
        if (c.text) files.writeResource("Main.json", c.text);
        Console console;
        const auto application = console.application({});
        NSErrorPtr error;
        EXPECT_FALSE(application->loadMainInterface("Main", *files.bundle(), &error)) << c.reported;
        ASSERT_NE(error, nullptr);
        // Each error is prefixed with the interface name in quotes.
        EXPECT_EQ(error->localizedDescription(), std::string("Main interface \"Main\": ") + c.reported);
        EXPECT_EQ(application->delegate(), nullptr);
        EXPECT_TRUE(application->windows().empty());
    }
}

TEST(Application, RunShowsTheScreenAndTurnsEachLineIntoWhatItNames) {
    TestBundle files;
    files.writeResource("Main.json", kInterface);
    Console console;
    // Script: press the button, choose the second popup item, pick the menu item, send an unknown
    // line, press again; then input ends.
    const auto application = console.application({"安装", "英文", "联系我们", "关于", "安装"});
    ASSERT_TRUE(application->loadMainInterface("Main", *files.bundle(), nullptr));
    const auto delegate = std::dynamic_pointer_cast<TestDelegate>(application->delegate());

    EXPECT_EQ(application->run(), 0);
    // Launch comes first; after input ends the window is closed and the delegate is asked whether
    // to end.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"launched NSApplicationDidFinishLaunchingNotification", "install:", "language:",
                                        "contact:", "install:", "asked to end, window visible: no"}));
    // The full screen appears once. The popup choice adds the menu line and the popup with its new
    // selection. The unknown line gets a hint naming every popup item, button and menu item.
    EXPECT_EQ(console.shown,
              "window: 主窗口\n"
              "  你好\n"
              "  popup: 中文 (selected), 英文\n"
              "  [安装]\n"
              "menu: [联系我们]\n"
              "  popup: 中文, 英文 (selected)\n"
              "\"关于\" names nothing here; choose one of: \"中文\" \"英文\" \"安装\" \"联系我们\"\n");
    EXPECT_TRUE(delegate->window->isClosed());
    EXPECT_EQ(application->screenText(), "menu: [联系我们]\n");  // the window is gone
}

TEST(Application, AnApplicationWithoutInterfaceEndsAtTheEndOfInput) {
    Console console;
    const auto application = console.application({"x"});
    EXPECT_EQ(application->run(), 0);
    // Without an interface there is nothing to choose, so the hint's list is empty.
    EXPECT_EQ(console.shown, "\"x\" names nothing here; choose one of:\n");
}

// The program decides the exit status (here each press of the button sets the next one of a
// list); the application ends with the one set last, 0 when none was set.
TEST(Application, RunEndsWithTheStatusTheProgramSetLast) {
    const struct {
        std::vector<int> set;  // one value for each press, in order
        int expected;
    } cases[] = {
        {{}, 0},
        {{1}, 1},
        {{1, 0}, 0},
        {{0, 1}, 1},
        {{3, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.set));
        TestBundle files;
        files.writeResource("Main.json", kInterface);
        Console console;
        // One press of the button per value, then input ends.
        const auto application = console.application(std::vector<std::string>(c.set.size(), "安装"));
        ASSERT_TRUE(application->loadMainInterface("Main", *files.bundle(), nullptr));
        const auto delegate = std::dynamic_pointer_cast<TestDelegate>(application->delegate());
        size_t pressed = 0;
        std::weak_ptr<NSApplication> weak = application;
        // Captures the application weakly, so the callback stored in the delegate does not hold
        // it.
        delegate->onInstall = [&, weak] {
            // at() throws if the button is pressed more often than there are values, which fails
            // the case.
            if (const auto app = weak.lock()) app->setExitStatus(c.set.at(pressed++));
        };
        EXPECT_EQ(application->exitStatus(), 0);
        // E.g. {1, 0}: the second press sets 0, so run returns 0; the last setting wins, not the
        // largest.
        EXPECT_EQ(application->run(), c.expected);
        EXPECT_EQ(pressed, c.set.size());
        EXPECT_EQ(application->exitStatus(), c.expected);
    }
}

}  // namespace
