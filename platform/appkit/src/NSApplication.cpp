/*
 * Runs a console application from its bundle's main interface resource. loadMainInterface builds
 * the delegate from a registered class, then the windows tied to the delegate's outlets, then a
 * main menu whose items target the delegate, and it commits all three only when the whole document
 * is valid. run notifies the delegate, shows the windows that are not closed, prints the screen
 * once, and then hands each input line to handleLine until input ends. handleLine matches a line
 * against button titles and popup entries of the visible windows, and then against the menu.
 * NSApplicationMain ties these together and turns every exception into one error line and status
 * 1.
 */
#include "AppKit/NSApplication.h"

#include "AppKit/NSButton.h"
#include "AppKit/NSException.h"
#include "AppKit/NSPopUpButton.h"
#include "AppKit/NSTextField.h"
#include "Foundation/StandardDescriptors.h"
#include "Foundation/StandardOutput.h"
#include "JsonResource.h"
#include "ProcessRegistry.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

using nlohmann::json;
using qw::appkit::jsonText;
using qw::appkit::readJsonFrame;

namespace {

// A function-local static is built on first use, so delegate classes can be registered before main
// runs.
qw::appkit::NamedFactories<NSApplication::DelegateFactory>& delegateClasses() {
    static qw::appkit::NamedFactories<NSApplication::DelegateFactory> registry;
    return registry;
}

qw::appkit::SharedSlot<NSApplication>& sharedSlot() {
    static qw::appkit::SharedSlot<NSApplication> slot;
    return slot;
}

// Every view of the tree, the root first, depth first in back-to-front order.
template <class Visit>
void forEachView(const NSViewPtr& view, Visit&& visit) {
    // A window without a content view visits nothing.
    if (!view) return;
    visit(view);
    for (const auto& subview : view->subviews()) forEachView(subview, visit);
}

// For example, titles "A" and "B" with index 1 selected give "  popup: A, B (selected)"; a
// selection of -1 marks no entry.
std::string popupLine(const NSPopUpButton& popup) {
    std::string line = "  popup:";
    const auto titles = popup.itemTitles();
    for (size_t i = 0; i < titles.size(); ++i) {
        line += (i == 0 ? " " : ", ") + titles[i];
        if (static_cast<int64_t>(i) == popup.indexOfSelectedItem()) line += " (selected)";
    }
    return line + "\n";
}

// The line a view shows on the console; nothing for views that show nothing themselves.
std::string viewLine(const NSViewPtr& view) {
    // The casts are tried in this order and the first match wins, so a view matching several gets
    // only one line.
    if (const auto popup = std::dynamic_pointer_cast<NSPopUpButton>(view)) return popupLine(*popup);
    if (const auto button = std::dynamic_pointer_cast<NSButton>(view)) return "  [" + button->title() + "]\n";
    if (const auto field = std::dynamic_pointer_cast<NSTextField>(view)) {
        // An empty text field adds no line, not even a blank one.
        return field->stringValue().empty() ? "" : "  " + field->stringValue() + "\n";
    }
    return "";
}

// One line: a line break in the reason would split it.
std::string oneLine(std::string text) {
    // Carriage returns and line feeds become spaces; tabs and all other characters stay.
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

// These defaults describe a delegate with no window outlets and no actions, so any outlet or
// action named in the interface makes loading fail.
void NSApplicationDelegate::applicationDidFinishLaunching(const NSNotification&) {}
bool NSApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed(const NSApplication&) { return false; }
bool NSApplicationDelegate::setWindowOutlet(std::string_view, const std::shared_ptr<NSWindow>&) { return false; }
bool NSApplicationDelegate::performAction(std::string_view, const NSViewPtr&) { return false; }
bool NSApplicationDelegate::hasAction(std::string_view) const { return false; }

// A null input falls back to standard input's shared lines, and an empty output to standard error.
NSApplication::NSApplication(std::shared_ptr<NSInputLineSource> input, Output output)
    : input_(input ? std::move(input) : NSStandardInputLines::shared()),
      output_(output ? std::move(output) : Output(writeToStandardError)) {}

std::shared_ptr<NSApplication> NSApplication::sharedApplication() { return sharedSlot().get(); }

void NSApplication::setSharedApplication(std::shared_ptr<NSApplication> application) {
    sharedSlot().set(std::move(application));
}

// Always answers true.
bool NSApplication::registerDelegateClass(const std::string& className, DelegateFactory factory) {
    delegateClasses().set(className, std::move(factory));
    return true;
}

// A null window is ignored.
void NSApplication::addWindow(std::shared_ptr<NSWindow> window) {
    if (window) windows_.push_back(std::move(window));
}

void NSApplication::show(std::string_view text) const { output_(text); }

// Everything is built in locals and stored only at the end, so after a failure the application
// keeps its former delegate, windows and menu. Every failure passes through fail, which sets
// `error` to a message such as 'Main interface "Main": no "delegate" object'.
bool NSApplication::loadMainInterface(const std::string& name, const NSBundle& bundle, NSErrorPtr* error) {
    const auto fail = [&](const std::string& what) {
        NSSetError(error, NSError::withDescription("Main interface \"" + name + "\": " + what));
        return false;
    };
    std::string problem;
    const auto read = qw::appkit::readJsonResource(bundle, name, "json", problem);
    if (!read) return fail(problem);
    const json& document = *read;
    if (!document.is_object()) return fail("not a JSON object");

    // The delegate.
    const auto delegateEntry = document.find("delegate");
    if (delegateEntry == document.end() || !delegateEntry->is_object()) return fail("no \"delegate\" object");
    const auto className = jsonText(*delegateEntry, "class", problem);
    if (!className) return fail("delegate: " + problem);
    const DelegateFactory factory = delegateClasses().find(*className);
    if (!factory) return fail("the delegate's class \"" + *className + "\" is not known");
    // The factory may answer null, which is reported apart from an unknown class.
    auto delegate = factory();
    if (!delegate) return fail("the delegate of class \"" + *className + "\" cannot be made");

    // The windows, each connected to the delegate's outlet that names it.
    std::vector<std::shared_ptr<NSWindow>> windows;
    if (const auto list = document.find("windows"); list != document.end()) {
        if (!list->is_array()) return fail("\"windows\" is not a list");
        for (size_t i = 0; i < list->size(); ++i) {
            const json& entry = (*list)[i];
            const std::string where = "windows[" + std::to_string(i) + "]";
            if (!entry.is_object()) return fail(where + " is not an object");
            const auto title = jsonText(entry, "title", problem);
            // The outlet is read only once the title is valid, so `problem` still holds the
            // title's message when the title fails.
            const auto outlet = title ? jsonText(entry, "outlet", problem) : std::nullopt;
            if (!title || !outlet) return fail(where + ": " + problem);
            // A window without a "frame" keeps the all-zero rectangle.
            NSRect frame{};
            if (!readJsonFrame(entry, frame, problem)) return fail(where + ": " + problem);
            auto window = std::make_shared<NSWindow>(frame, *title);
            // An empty or absent outlet leaves the window unconnected to the delegate, but it is
            // still added and shown.
            if (!outlet->empty() && !delegate->setWindowOutlet(*outlet, window)) {
                return fail(where + ": the delegate has no window outlet \"" + *outlet + "\"");
            }
            windows.push_back(std::move(window));
        }
    }

    // The main menu; its items send their actions to the delegate.
    std::shared_ptr<NSMenu> menu;
    if (const auto entry = document.find("menu"); entry != document.end()) {
        if (!entry->is_object()) return fail("\"menu\" is not an object");
        const auto title = jsonText(*entry, "title", problem);
        if (!title) return fail("menu: " + problem);
        menu = std::make_shared<NSMenu>(*title);
        const auto items = entry->find("items");
        if (items != entry->end() && !items->is_array()) return fail("menu: \"items\" is not a list");
        // A menu without "items" runs this loop zero times and ends up with an empty menu.
        for (size_t i = 0; items != entry->end() && i < items->size(); ++i) {
            const json& item = (*items)[i];
            const std::string where = "menu.items[" + std::to_string(i) + "]";
            if (!item.is_object()) return fail(where + " is not an object");
            const auto itemTitle = jsonText(item, "title", problem);
            const auto action = itemTitle ? jsonText(item, "action", problem) : std::nullopt;
            if (!itemTitle || !action) return fail(where + ": " + problem);
            // An empty action is allowed, and that item sends nothing. Any other action must be
            // one the delegate says it has.
            if (!action->empty() && !delegate->hasAction(*action)) {
                return fail(where + ": the delegate has no action \"" + *action + "\"");
            }
            auto menuItem = menu->addItemWithTitle(*itemTitle, *action);
            // The item holds its target weakly; the delegate stays alive through delegate_, which
            // is stored below.
            menuItem->setTarget(delegate);
        }
    }

    delegate_ = std::move(delegate);
    for (auto& window : windows) addWindow(std::move(window));
    mainMenu_ = std::move(menu);
    return true;
}

// Only visible windows are listed, each followed by its views' lines in depth-first order. The
// "menu:" line appears only when the menu has items.
std::string NSApplication::screenText() const {
    std::string text;
    for (const auto& window : windows_) {
        if (!window->isVisible()) continue;
        text += "window: " + window->title() + "\n";
        forEachView(window->contentView(), [&](const NSViewPtr& view) { text += viewLine(view); });
    }
    if (mainMenu_ && mainMenu_->numberOfItems() > 0) {
        text += "menu:";
        for (const auto& item : mainMenu_->itemArray()) text += " [" + item->title() + "]";
        text += "\n";
    }
    return text;
}

// Visible windows are searched in order, and the first window with a match handles the line.
// Within that window the first match in depth-first order wins. The menu is searched only when no
// window matched. Titles from every visible window and from the menu are gathered for the hint.
bool NSApplication::handleLine(const std::string& line) {
    std::vector<std::string> titles;  // what the user could have named, for the hint
    const auto windows = windows_;  // an action may open windows
    for (const auto& window : windows) {
        if (!window->isVisible()) continue;
        std::shared_ptr<NSButton> pressed;
        std::shared_ptr<NSPopUpButton> chosen;
        forEachView(window->contentView(), [&](const NSViewPtr& view) {
            if (const auto popup = std::dynamic_pointer_cast<NSPopUpButton>(view)) {
                for (const auto& title : popup->itemTitles()) {
                    // The `!chosen && !pressed` test keeps the first match, while the collection
                    // of titles goes on.
                    if (!chosen && !pressed && title == line) chosen = popup;
                    titles.push_back(title);
                }
            } else if (const auto button = std::dynamic_pointer_cast<NSButton>(view)) {
                if (!chosen && !pressed && button->title() == line) pressed = button;
                titles.push_back(button->title());
            }
        });
        if (pressed) {
            pressed->performClick();
            return true;
        }
        if (chosen) {
            // The popup's first entry with that title becomes selected, and the popup's new line
            // is shown so the user sees the change.
            chosen->chooseItemWithTitle(line);
            show(popupLine(*chosen));
            return true;
        }
    }
    if (mainMenu_) {
        if (const auto item = mainMenu_->itemWithTitle(line)) {
            // The line counts as handled whatever performAction answers, even when the target is
            // gone.
            item->performAction();
            return true;
        }
        for (const auto& item : mainMenu_->itemArray()) titles.push_back(item->title());
    }
    // For example, "x" gives '"x" names nothing here; choose one of: "OK" "Cancel"'.
    std::string hint = "\"" + line + "\" names nothing here; choose one of:";
    for (const auto& title : titles) hint += " \"" + title + "\"";
    show(hint + "\n");
    return false;
}

// The delegate is notified before any window is shown. Windows it adds during launch are shown
// too, and windows closed by then stay hidden.
int NSApplication::run() {
    if (delegate_) delegate_->applicationDidFinishLaunching(NSNotification{NSApplicationDidFinishLaunchingNotification});
    for (const auto& window : windows_) {
        if (!window->isClosed()) window->makeKeyAndOrderFront();
    }
    show(screenText());
    while (const auto line = input_->readLine()) handleLine(*line);
    // The user can do nothing more: the windows close, and with the last one the application
    // ends whatever the delegate answers, as nothing could ever reopen them.
    for (const auto& window : windows_) window->close();
    if (delegate_) delegate_->applicationShouldTerminateAfterLastWindowClosed(*this);
    // The delegate's answer is not used; the status is whatever exitStatus_ holds.
    return exitStatus_;
}

// Standard descriptors are reopened first, before anything is written to the console.
int NSApplicationMain(int argc, char** argv) {
    reopenClosedStandardDescriptors();
    // find_last_of answers npos when there is no slash, and npos + 1 wraps to 0, so the whole name
    // is kept. For example, "/usr/bin/app" has its last slash at 8, and substr(9) gives "app".
    const std::string program =
        argc > 0 && argv[0] ? std::string(argv[0]).substr(std::string(argv[0]).find_last_of('/') + 1) : "application";
    int status = 1;
    try {
        const auto application = NSApplication::sharedApplication();
        const auto bundle = NSBundle::mainBundle();
        const auto name = bundle->objectForInfoDictionaryKey("NSMainNibFile");
        // A missing key is reported like any other error through the catch below, with status 1.
        if (!name) throw NSInternalInconsistencyException("the bundle's Info.plist names no main interface (NSMainNibFile)");
        NSErrorPtr error;
        if (!application->loadMainInterface(*name, *bundle, &error)) {
            // The error is set here because every failure of loadMainInterface goes through its
            // fail helper.
            throw NSInternalInconsistencyException(error->localizedDescription());
        }
        status = application->run();
    } catch (const std::exception& e) {
        // NSInternalInconsistencyException above all: resources that do not fit the program.
        writeToStandardError(program + ": " + oneLine(e.what()) + "\n");
        status = 1;
    }
    std::fflush(stdout);
    // Never returns. The status is 1 unless run finished without throwing.
    std::exit(status);
}
