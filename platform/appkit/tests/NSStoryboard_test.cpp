// Storyboards and view controllers: scenes by identifier, controllers by class name, views
// built on first use with their outlets and actions, and the errors of damaged storyboards.
#include "AppKit/NSButton.h"
#include "AppKit/NSException.h"
#include "AppKit/NSPopUpButton.h"
#include "AppKit/NSStoryboard.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSWindow.h"
#include "TestBundle.h"

#include <gtest/gtest.h>

namespace {

// A view controller whose outlets and action are wired through a shared connection table; it
// counts view loads and button presses so tests can check how often each happens.
class Greeter : public NSViewController {
public:
    using NSViewController::NSViewController;
    std::weak_ptr<NSTextField> label;
    std::weak_ptr<NSPopUpButton> choice;
    // Counts calls to viewDidLoad; tests use it to show the view is built only once.
    int loads = 0;
    int presses = 0;

    // Runs after the outlets are connected, so label is already set here; the test reads "loaded"
    // back from it.
    void viewDidLoad() override {
        ++loads;
        if (auto field = label.lock()) field->setStringValue("loaded");
    }
    // All three nib callbacks go through the same table, so outlet names and actions are declared
    // only once.
    bool setOutlet(std::string_view name, const NSViewPtr& view) override { return table().setOutlet(*this, name, view); }
    bool performAction(std::string_view action, const NSViewPtr& sender) override {
        return table().performAction(*this, action, sender);
    }
    bool hasAction(std::string_view action) const override { return table().hasAction(action); }
    void press(const NSViewPtr&) { ++presses; }

private:
    // A function-local static: built on first use and shared by every Greeter.
    static const NSNibConnectionTable<Greeter>& table() {
        static const NSNibConnectionTable<Greeter> connections(
            {nibOutlet("label", &Greeter::label), nibOutlet("choice", &Greeter::choice)}, {{"press:", &Greeter::press}});
        return connections;
    }
};

// Runs during static initialisation, before any test, so storyboards can make Greeters by the name
// "Greeter"; the first test asserts that registration succeeded.
const bool kRegistered = NSViewController::registerClass(
    "Greeter", [](const NSStoryboardCoder& coder) -> std::shared_ptr<NSViewController> { return std::make_shared<Greeter>(coder); });

// The scenes: "main" is one view with three subviews; "two" has two top-level views; "stranger"
// names an unregistered class; "nameless" names none; "broken" uses an outlet Greeter does not
// have.
const char* kStoryboard = R"({"scenes": [
  {"identifier": "main", "class": "Greeter", "views": [
    {"class": "NSView", "subviews": [
      {"class": "NSTextField", "outlet": "label"},
      {"class": "NSPopUpButton", "items": ["a", "b"], "outlet": "choice"},
      {"class": "NSButton", "title": "Go", "action": "press:"}]}]},
  {"identifier": "two", "class": "Greeter", "views": [{"class": "NSView"}, {"class": "NSView"}]},
  {"identifier": "stranger", "class": "Stranger"},
  {"identifier": "nameless"},
  {"identifier": "broken", "class": "Greeter", "views": [{"class": "NSView", "outlet": "nothing"}]}
]})";

TEST(Storyboard, MakesTheScenesControllerWhoseViewComesOnFirstUse) {
    ASSERT_TRUE(kRegistered);
    TestBundle files;
    files.writeResource("Main.storyboard", kStoryboard);
    const auto storyboard = NSStoryboard::storyboardWithName("Main", files.bundle());
    ASSERT_NE(storyboard, nullptr);
    const auto controller = std::dynamic_pointer_cast<Greeter>(storyboard->instantiateControllerWithIdentifier("main"));
    ASSERT_NE(controller, nullptr);
    // The controller is made without its view, so no outlet is connected yet.
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_TRUE(controller->label.expired());

    const auto view = controller->view();
    EXPECT_EQ(controller->view(), view);  // built once
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->label.lock()->stringValue(), "loaded");
    EXPECT_EQ(controller->choice.lock()->itemTitles(), (std::vector<std::string>{"a", "b"}));
    // Subviews keep their order from the JSON, so index 2 is the "Go" button.
    auto button = std::dynamic_pointer_cast<NSButton>(view->subviews().at(2));
    ASSERT_NE(button, nullptr);
    // The click sends "press:" to the controller through its connection table.
    EXPECT_TRUE(button->performClick());
    EXPECT_EQ(controller->presses, 1);

    // Each instantiation is a new controller with a view of its own.
    const auto other = storyboard->instantiateControllerWithIdentifier("main");
    EXPECT_NE(other, controller);
    EXPECT_NE(other->view(), view);
}

// The two top-level views of scene "two" become the two subviews of one plain view.
TEST(Storyboard, SeveralTopLevelViewsShareOnePlainView) {
    TestBundle files;
    files.writeResource("Main.storyboard", kStoryboard);
    const auto controller = NSStoryboard::storyboardWithName("Main", files.bundle())->instantiateControllerWithIdentifier("two");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->view()->subviews().size(), 2u);
}

// "NotJson" is cut short and "NoScenes" gives "scenes" as an object rather than a list; both get
// the same report.
TEST(Storyboard, MissingOrDamagedStoryboardsAndScenesAreReported) {
    TestBundle files;
    files.writeResource("Main.storyboard", kStoryboard);
    files.writeResource("NotJson.storyboard", "{");
    files.writeResource("NoScenes.storyboard", R"({"scenes": {}})");
    struct Case {
        const char* storyboard;
        const char* scene;
        const char* reported;
    };
    const Case cases[] = {
        {"Absent", "main", "Storyboard \"Absent\": no such resource in the bundle"},
        {"NotJson", "main", "Storyboard \"NotJson\": not a JSON object with a \"scenes\" list"},
        {"NoScenes", "main", "Storyboard \"NoScenes\": not a JSON object with a \"scenes\" list"},
        {"Main", "absent", "Storyboard \"Main\": no scene with the identifier \"absent\""},
        {"Main", "stranger", "Storyboard \"Main\": the scene \"stranger\" has the unknown class \"Stranger\""},
        {"Main", "nameless", "Storyboard \"Main\": the scene \"nameless\" names no class"},
    };
    for (const auto& c : cases) {
        NSErrorPtr error;
        const auto storyboard = NSStoryboard::storyboardWithName(c.storyboard, files.bundle(), &error);
        // When the storyboard itself cannot be loaded, error is already set and no scene is asked
        // for.
        if (storyboard) {
            EXPECT_EQ(storyboard->instantiateControllerWithIdentifier(c.scene, &error), nullptr);
        }
        ASSERT_NE(error, nullptr) << c.storyboard << " " << c.scene;
        EXPECT_EQ(error->localizedDescription(), c.reported);
    }
}

// Instantiating "broken" succeeds because the view is built lazily; the unknown outlet "nothing"
// surfaces only at view(), as an exception rather than an error.
TEST(Storyboard, AViewThatCannotBeBuiltRaises) {
    TestBundle files;
    files.writeResource("Main.storyboard", kStoryboard);
    const auto controller =
        NSStoryboard::storyboardWithName("Main", files.bundle())->instantiateControllerWithIdentifier("broken");
    ASSERT_NE(controller, nullptr);
    EXPECT_THROW(controller->view(), NSInternalInconsistencyException);
}

TEST(ViewController, MadeInCodeLoadsALayoutResourceOrAnEmptyView) {
    TestBundle files;
    files.writeResource("Panel.json", R"({"views": [{"class": "NSTextField", "outlet": "label"}]})");
    // The layout name "Panel" is looked up in the bundle and found as Panel.json.
    auto fromLayout = std::make_shared<Greeter>("Panel", files.bundle());
    const auto view = fromLayout->view();
    // A single top-level view becomes the controller's view itself, with no wrapping view around
    // it.
    EXPECT_EQ(view, fromLayout->label.lock());
    // With no layout name the controller gets an empty view, and viewDidLoad still runs once.
    auto empty = std::make_shared<Greeter>(std::nullopt, files.bundle());
    EXPECT_TRUE(empty->view()->subviews().empty());
    EXPECT_EQ(empty->loads, 1);
    auto missing = std::make_shared<Greeter>("Absent", files.bundle());
    // A layout missing from the bundle fails only when the view is first asked for.
    EXPECT_THROW(missing->view(), NSInternalInconsistencyException);
}

TEST(Window, TakesItsContentFromTheControllersView) {
    TestBundle files;
    files.writeResource("Panel.json", R"({"views": [{"class": "NSTextField", "outlet": "label"}]})");
    NSWindow window(NSMakeRect(0, 0, 300, 200), "窗口");
    auto controller = std::make_shared<Greeter>("Panel", files.bundle());
    // Setting the content controller makes the controller's view the window's content view, here
    // the label.
    window.setContentViewController(controller);
    EXPECT_EQ(window.contentViewController(), controller);
    const auto label = controller->label.lock();
    EXPECT_EQ(window.contentView(), label);
    // A new window starts hidden; closing it hides it again and marks it closed.
    EXPECT_FALSE(window.isVisible());
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.isClosed());
}

}  // namespace
