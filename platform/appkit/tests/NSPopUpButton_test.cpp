// Popup buttons and menus: entries, tags, selection, and the actions sent by name.
#include "AppKit/NSMenu.h"
#include "AppKit/NSNib.h"
#include "AppKit/NSPopUpButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the actions it receives.
class Recorder : public NSNibOwner {
public:
    // Held weakly, so the recorder never keeps the popup alive; the nib owner's views or the
    // caller own it.
    std::weak_ptr<NSPopUpButton> popup;
    std::vector<std::string> received;
    // Accepts only the outlet "popup", and answers true only when the view really is an
    // NSPopUpButton: for any other class the cast gives null and the weak pointer is expired.
    bool setOutlet(std::string_view name, const NSViewPtr& view) override {
        if (name != "popup") return false;
        popup = std::dynamic_pointer_cast<NSPopUpButton>(view);
        return !popup.expired();
    }
    // Refuses any action hasAction does not know and records nothing for it, so a test can tell a
    // delivered action from a refused one.
    bool performAction(std::string_view action, const NSViewPtr&) override {
        if (!hasAction(action)) return false;
        received.emplace_back(action);
        return true;
    }
    bool hasAction(std::string_view action) const override { return action == "chosen:" || action == "open:"; }
};

// Entries added one by one each get their index as a tag, and selection follows index bounds.
TEST(PopUpButton, FillsEntriesWithTagsAndSelects) {
    NSPopUpButton popup;
    EXPECT_EQ(popup.indexOfSelectedItem(), -1);
    EXPECT_EQ(popup.selectedItem(), nullptr);
    EXPECT_EQ(popup.lastItem(), nullptr);
    for (const char* title : {"中文", "英文"}) {
        popup.addItemWithTitle(title);
        // numberOfItems is read after the entry is added, so the first entry gets tag 0 and the
        // second tag 1.
        popup.lastItem()->setTag(popup.numberOfItems() - 1);
    }
    EXPECT_EQ(popup.itemTitles(), (std::vector<std::string>{"中文", "英文"}));
    EXPECT_EQ(popup.indexOfSelectedItem(), 0);  // the first entry of an empty popup is selected
    popup.selectItemAtIndex(1);
    EXPECT_EQ(popup.selectedItem()->tag(), 1);
    EXPECT_EQ(popup.titleOfSelectedItem(), "英文");
    // Only indexes 0 and 1 exist, so index 2 leaves nothing selected and the index reads -1.
    popup.selectItemAtIndex(2);
    EXPECT_EQ(popup.indexOfSelectedItem(), -1);
    popup.removeAllItems();
    EXPECT_EQ(popup.numberOfItems(), 0);
    // Removing every entry also clears the selection.
    EXPECT_EQ(popup.selectedItem(), nullptr);
}

// Choosing by title both selects the entry and sends the popup's action to its target.
TEST(PopUpButton, ChoosingAnEntrySelectsItAndSendsTheAction) {
    auto recorder = std::make_shared<Recorder>();
    auto popup = std::make_shared<NSPopUpButton>();
    popup->addItemWithTitle("a");
    popup->addItemWithTitle("b");
    popup->setTarget(recorder);
    popup->setAction("chosen:");
    EXPECT_TRUE(popup->chooseItemWithTitle("b"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 1);
    // An absent title answers false, keeps entry 1 selected and sends nothing, so exactly one
    // action was recorded.
    EXPECT_FALSE(popup->chooseItemWithTitle("c"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 1);
    EXPECT_EQ(recorder->received, (std::vector<std::string>{"chosen:"}));
}

TEST(PopUpButton, LayoutsMakePopupsWithTheirEntries) {
    NSPopUpButton::registerLayoutClass();
    NSPopUpButton::registerLayoutClass();  // once is enough; again changes nothing
    auto owner = std::make_shared<Recorder>();
    // The second argument names the nib; the JSON gives one popup with two entries, wired to the
    // owner's "popup" outlet and the "chosen:" action.
    const auto nib = NSNib::nibWithJsonText(
        R"({"views": [{"class": "NSPopUpButton", "items": ["x", "y"], "outlet": "popup", "action": "chosen:"}]})", "t");
    ASSERT_NE(nib, nullptr);
    std::vector<NSViewPtr> views;
    ASSERT_TRUE(nib->instantiateWithOwner(owner, &views));
    // The owner holds the popup only weakly, so it is locked before use.
    const auto popup = owner->popup.lock();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->itemTitles(), (std::vector<std::string>{"x", "y"}));
    popup->chooseItemWithTitle("y");
    EXPECT_EQ(owner->received, (std::vector<std::string>{"chosen:"}));

    // "items" must be a list of strings: the first case gives a bare string, the second a list
    // holding a number.
    for (const char* bad : {R"({"views": [{"class": "NSPopUpButton", "items": "x"}]})",
                            R"({"views": [{"class": "NSPopUpButton", "items": [1]}]})"}) {
        NSErrorPtr error;
        // Parsing these texts succeeds; the bad entries are found only when the views are built,
        // and the error comes back through the third argument.
        EXPECT_FALSE(NSNib::nibWithJsonText(bad, "bad")->instantiateWithOwner(owner, nullptr, &error)) << bad;
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->localizedDescription().find("\"items\""), std::string::npos);
    }
}

TEST(Menu, FindsItemsByTitleAndIndex) {
    NSMenu menu("main");
    menu.addItemWithTitle("联系我们", "open:");
    menu.addItem(std::make_shared<NSMenuItem>("更多产品"));
    // A null item is ignored, so the count stays at 2.
    menu.addItem(nullptr);
    EXPECT_EQ(menu.numberOfItems(), 2);
    EXPECT_EQ(menu.indexOfItemWithTitle("更多产品"), 1);
    EXPECT_EQ(menu.indexOfItemWithTitle("关于"), -1);
    EXPECT_EQ(menu.itemWithTitle("关于"), nullptr);
    // Indexes outside 0..count-1, on either side, give null rather than failing.
    EXPECT_EQ(menu.itemAtIndex(-1), nullptr);
    EXPECT_EQ(menu.itemAtIndex(2), nullptr);
    EXPECT_EQ(menu.itemAtIndex(0)->action(), "open:");
}

TEST(Menu, AnItemSendsItsActionToALiveTargetOnly) {
    NSMenu menu;
    const auto item = menu.addItemWithTitle("联系我们", "open:");
    EXPECT_FALSE(item->performAction());  // no target
    auto recorder = std::make_shared<Recorder>();
    item->setTarget(recorder);
    EXPECT_TRUE(item->performAction());
    EXPECT_EQ(recorder->received, (std::vector<std::string>{"open:"}));
    // Recorder refuses actions it does not know, so the send fails even with a live target.
    item->setAction("unknown:");
    EXPECT_FALSE(item->performAction());
    item->setAction("open:");
    recorder.reset();  // the item holds its target weakly
    EXPECT_FALSE(item->performAction());
}

}  // namespace
