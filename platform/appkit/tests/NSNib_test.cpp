/*
 * Tests building view trees from JSON layouts. Views are created by class name, and outlets and
 * actions are connected by name through the owner's connection table. Views are kept alive by the
 * top-level list or, without one, by the layout. Also checks error messages that name the bad
 * place, a nesting limit, loading from a bundle's resources with a registered custom class, and
 * moving subviews between superviews.
 */
#include "AppKit/NSButton.h"
#include "AppKit/NSNib.h"
#include "AppKit/NSTextField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../../foundation/tests/TemporaryFolder.h"

using ::testing::HasSubstr;

namespace {

// An owner with one outlet of each kind and one action, as panels declare them.
class Owner : public NSView, public NSNibOwner {
public:
    // Outlets are weak, so connections do not keep views alive.
    std::weak_ptr<NSView> contentView;
    std::weak_ptr<NSTextField> label;
    std::weak_ptr<NSButton> button;
    std::vector<NSViewPtr> senders;

    void pressed(const NSViewPtr& sender) { senders.push_back(sender); }

    bool setOutlet(std::string_view name, const NSViewPtr& view) override {
        return connections().setOutlet(*this, name, view);
    }
    bool performAction(std::string_view action, const NSViewPtr& sender) override {
        return connections().performAction(*this, action, sender);
    }
    bool hasAction(std::string_view action) const override { return connections().hasAction(action); }

private:
    // One static table maps outlet names to members and action names to methods; the three
    // overrides delegate to it.
    static const NSNibConnectionTable<Owner>& connections() {
        static const NSNibConnectionTable<Owner> table(
            {nibOutlet("contentView", &Owner::contentView), nibOutlet("label", &Owner::label),
             nibOutlet("button", &Owner::button)},
            {{"pressed:", &Owner::pressed}});
        return table;
    }
};

// Two top-level views: a content view holding a label and a button, then an empty view; the
// button's action is pressed:.
const char* kLayout = R"({"views": [
  {"class": "NSView", "frame": [0, 0, 200, 60], "outlet": "contentView", "subviews": [
    {"class": "NSTextField", "frame": [10, 30, 180, 20], "text": "标题", "outlet": "label"},
    {"class": "NSButton", "frame": [150, 4, 40, 20], "title": "点击", "outlet": "button", "action": "pressed:"}]},
  {"class": "NSView"}]})";

}  // namespace

TEST(NSNib, BuildsTheTreeAndConnectsOutletsAndActionsByName) {
    const auto nib = NSNib::nibWithJsonText(kLayout, "Test");
    ASSERT_TRUE(nib);
    const auto owner = std::make_shared<Owner>();
    std::vector<NSViewPtr> top;
    NSErrorPtr error;
    ASSERT_TRUE(nib->instantiateWithOwner(owner, &top, &error)) << error->localizedDescription();
    ASSERT_EQ(top.size(), 2u);
    const auto content = owner->contentView.lock();
    // Top-level order follows the views list, so the first entry is the content view.
    ASSERT_EQ(content, top[0]);
    // Frames are [x, y, width, height].
    EXPECT_EQ(content->frame(), NSMakeRect(0, 0, 200, 60));
    ASSERT_EQ(content->subviews().size(), 2u);
    const auto label = owner->label.lock();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->stringValue(), "标题");
    EXPECT_EQ(label->superview(), content);
    const auto button = owner->button.lock();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(), "点击");
    EXPECT_EQ(button->action(), "pressed:");
    // A click calls pressed: on the owner with the button as sender.
    EXPECT_TRUE(button->performClick());
    ASSERT_EQ(owner->senders.size(), 1u);
    EXPECT_EQ(owner->senders[0], button);

    // The outlets own nothing: the views go with the top-level list.
    owner->senders.clear();
    top.clear();
    // With the list cleared, only the test holds the content view, so neither the outlet nor the
    // still-living nib keeps it.
    EXPECT_EQ(std::weak_ptr<NSView>(content).use_count(), 1);  // only this test's own reference
    EXPECT_EQ(std::weak_ptr<NSView>(button).use_count(), 2);   // this test's and the content view's
}

TEST(NSNib, WithoutATopLevelListTheLayoutKeepsTheViewsUntilItGoes) {
    auto nib = NSNib::nibWithJsonText(kLayout, "Test");
    const auto owner = std::make_shared<Owner>();
    // With no list given, the layout holds the views itself.
    ASSERT_TRUE(nib->instantiateWithOwner(owner, nullptr));
    EXPECT_FALSE(owner->contentView.expired());
    // Adding the content view to the owner gives it a second holder, so it and its label survive
    // the nib.
    owner->addSubview(owner->contentView.lock());
    nib.reset();
    EXPECT_FALSE(owner->contentView.expired());
    EXPECT_FALSE(owner->label.expired());
}

TEST(NSNib, ButtonDoesNotKeepItsTargetAlive) {
    const auto nib = NSNib::nibWithJsonText(kLayout, "Test");
    auto owner = std::make_shared<Owner>();
    std::vector<NSViewPtr> top;
    ASSERT_TRUE(nib->instantiateWithOwner(owner, &top));
    const auto button = owner->button.lock();
    // The button holds its target weakly: once the owner is released the click finds no target and
    // returns false.
    owner.reset();
    EXPECT_FALSE(button->performClick());
}

TEST(NSNib, BadLayoutsGetAnErrorNamingThePlace) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"not json", "is not a JSON object"},
        {"[]", "is not a JSON object"},
        {R"({"views": {}})", "is not a JSON object"},
        {R"({"views": [{"frame": [0,0,1,1]}]})", "views[0] has no \"class\""},
        {R"({"views": [{"class": "NSWindowThing"}]})", "unknown class \"NSWindowThing\""},
        {R"({"views": [{"class": "NSView", "frame": [0, 0, 1]}]})", "\"frame\" is not [x, y, width, height]"},
        {R"({"views": [{"class": "NSView", "frame": [0, 0, 1, "a"]}]})", "\"frame\""},
        {R"({"views": [{"class": "NSTextField", "text": 5}]})", "\"text\" is not a text"},
        {R"({"views": [{"class": "NSView", "outlet": "nothing"}]})", "no outlet \"nothing\""},
        {R"({"views": [{"class": "NSView", "outlet": "label"}]})", "no outlet \"label\" for a NSView"},
        {R"({"views": [{"class": "NSButton", "action": "other:"}]})", "no action \"other:\""},
        {R"({"views": [{"class": "NSView", "action": "pressed:"}]})", "no control"},
        {R"({"views": [{"class": "NSView", "subviews": [{"class": 1}]}]})", "views[0] (NSView).subviews[0]"},
    };
    for (const auto& c : cases) {
        NSErrorPtr error;
        // Some texts fail at parsing and others only at instantiation, so either step may set the
        // error; both must name the layout and the problem.
        const auto nib = NSNib::nibWithJsonText(c.json, "Bad", &error);
        if (nib) {
            const auto owner = std::make_shared<Owner>();
            EXPECT_FALSE(nib->instantiateWithOwner(owner, nullptr, &error)) << c.json;
        }
        ASSERT_TRUE(error) << c.json;
        EXPECT_THAT(error->localizedDescription(), HasSubstr(c.message)) << c.json;
        EXPECT_THAT(error->localizedDescription(), HasSubstr("Layout \"Bad\"")) << c.json;
    }
}

TEST(NSNib, DeepNestingIsRefusedNotFollowed) {
    nlohmann::json view = {{"class", "NSView"}};
    // Each pass wraps the previous view as the only subview of a new one.
    for (int i = 0; i < 200; ++i) view = {{"class", "NSView"}, {"subviews", {view}}};
    NSErrorPtr error;
    // Two hundred nested levels parse fine; the depth limit applies at instantiation.
    const auto nib = NSNib::nibWithJsonText(nlohmann::json{{"views", {view}}}.dump(), "Deep", &error);
    ASSERT_TRUE(nib);
    EXPECT_FALSE(nib->instantiateWithOwner(nullptr, nullptr, &error));
    EXPECT_THAT(error->localizedDescription(), HasSubstr("nest too deeply"));
}

TEST(NSNib, LayoutResourceOfABundleAndRegisteredClasses) {
    TemporaryFolder folder;
    folder.write("B.xpc/Contents/Resources/Panel.json",
                 R"({"views": [{"class": "Badge", "outlet": "contentView", "caption": "x"}]})");
    const auto bundle = NSBundle::bundleWithPath(folder / "B.xpc");
    NSErrorPtr error;
    // A resource missing from the bundle fails with its name; a null bundle fails too.
    EXPECT_FALSE(NSNib::initWithNibNamed("Missing", bundle, &error));
    EXPECT_THAT(error->localizedDescription(), HasSubstr("No layout resource \"Missing\""));
    EXPECT_FALSE(NSNib::initWithNibNamed("Panel", nullptr, &error));

    // A registered view class gets the raw entry, including keys such as caption, and reports a
    // problem by filling the text and returning null.
    NSNib::registerViewClass("Badge", [](const nlohmann::json& entry, std::string& problem) -> NSViewPtr {
        if (entry.value("caption", "") != "x") {
            problem = "wrong caption";
            return nullptr;
        }
        return std::make_shared<NSView>(NSMakeRect(1, 2, 3, 4));
    });
    const auto nib = NSNib::initWithNibNamed("Panel", bundle, &error);
    ASSERT_TRUE(nib);
    const auto owner = std::make_shared<Owner>();
    ASSERT_TRUE(nib->instantiateWithOwner(owner, nullptr, &error));
    // The frame comes from the factory, not from the layout.
    EXPECT_EQ(owner->contentView.lock()->frame(), NSMakeRect(1, 2, 3, 4));
}

TEST(NSView, SubviewsMoveBetweenSuperviews) {
    const auto a = std::make_shared<NSView>(NSMakeRect(0, 0, 10, 10));
    const auto b = std::make_shared<NSView>();
    const auto child = std::make_shared<NSView>();
    a->addSubview(child);
    EXPECT_EQ(child->superview(), a);
    // Adding to b first detaches the child from a.
    b->addSubview(child);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(b->subviews().size(), 1u);
    child->removeFromSuperview();
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(a->bounds(), NSMakeRect(0, 0, 10, 10));
    a->addSubview(a);  // a view is never its own subview
    EXPECT_TRUE(a->subviews().empty());
}
