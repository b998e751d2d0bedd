// A popup button: a menu of entries of which one is selected; choosing an entry selects it and
// sends the popup's action.
//
//   popup->removeAllItems();
//   popup->addItemWithTitle("中文");
//   popup->lastItem()->setTag(0);
//   popup->selectItemAtIndex(0);
//   popup->selectedItem()->tag();          // 0
//
// In a layout resource its class is "NSPopUpButton"; "items" (a list of titles) fills its menu
// and selects the first entry.
#pragma once

#include "AppKit/NSControl.h"
#include "AppKit/NSMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSPopUpButton : public NSControl {
public:
    using NSControl::NSControl;
    std::string className() const override { return "NSPopUpButton"; }

    const NSMenu& menu() const { return menu_; }
    int64_t numberOfItems() const { return menu_.numberOfItems(); }
    std::vector<std::string> itemTitles() const;

    // Empties the menu; nothing is selected afterwards.
    void removeAllItems();
    // Adds an entry at the end; the first entry of an empty popup becomes the selected one.
    void addItemWithTitle(std::string title);
    // The last entry; nothing when the popup is empty.
    std::shared_ptr<NSMenuItem> lastItem() const { return menu_.itemAtIndex(menu_.numberOfItems() - 1); }
    std::shared_ptr<NSMenuItem> itemAtIndex(int64_t index) const { return menu_.itemAtIndex(index); }

    // Selects the entry at `index`; an index out of range selects nothing. Sends no action.
    void selectItemAtIndex(int64_t index);
    // The selected entry's index, -1 when none is selected.
    int64_t indexOfSelectedItem() const { return selected_; }
    std::shared_ptr<NSMenuItem> selectedItem() const { return menu_.itemAtIndex(selected_); }
    std::string titleOfSelectedItem() const;

    // The user chooses the entry titled `title`: it is selected and the action is sent. False,
    // changing nothing, when no entry has that title.
    bool chooseItemWithTitle(const std::string& title);

    // Makes the class "NSPopUpButton" known to layout resources (once; later calls do nothing).
    static void registerLayoutClass();

private:
    NSMenu menu_;
    int64_t selected_ = -1;
};
