/*
 * A pop-up button over an NSMenu of titles with one selected index, -1 when nothing is selected,
 * along with the layout class that lets JSON layouts make pop-up buttons from an "items" list of
 * titles.
 */
#include "AppKit/NSPopUpButton.h"

#include "AppKit/NSNib.h"

#include <nlohmann/json.hpp>

#include <mutex>

std::vector<std::string> NSPopUpButton::itemTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : menu_.itemArray()) titles.push_back(item->title());
    return titles;
}

void NSPopUpButton::removeAllItems() {
    menu_.removeAllItems();
    selected_ = -1;
}

void NSPopUpButton::addItemWithTitle(std::string title) {
    menu_.addItemWithTitle(std::move(title));
    // Adding the first item selects it; later additions keep the selection.
    if (selected_ < 0) selected_ = 0;
}

void NSPopUpButton::selectItemAtIndex(int64_t index) {
    // An index out of range clears the selection rather than failing.
    selected_ = index >= 0 && index < menu_.numberOfItems() ? index : -1;
}

std::string NSPopUpButton::titleOfSelectedItem() const {
    const auto item = selectedItem();
    return item ? item->title() : std::string();
}

bool NSPopUpButton::chooseItemWithTitle(const std::string& title) {
    const int64_t index = menu_.indexOfItemWithTitle(title);
    if (index < 0) return false;
    selected_ = index;
    // Unlike selectItemAtIndex, choosing by title also sends the action; an unknown title changes
    // nothing.
    sendAction();
    return true;
}

void NSPopUpButton::registerLayoutClass() {
    static std::once_flag once;
    // call_once turns repeated registration, such as one per storyboard load, into a no-op.
    std::call_once(once, [] {
        NSNib::registerViewClass("NSPopUpButton", [](const nlohmann::json& entry, std::string& problem) -> NSViewPtr {
            auto popup = std::make_shared<NSPopUpButton>();
            const auto items = entry.find("items");
            // With no "items" key the pop-up starts empty; a single non-string item fails the
            // whole entry.
            if (items == entry.end()) return popup;
            if (!items->is_array()) {
                problem = "\"items\" is not a list of titles";
                return nullptr;
            }
            for (const auto& title : *items) {
                if (!title.is_string()) {
                    problem = "\"items\" is not a list of titles";
                    return nullptr;
                }
                popup->addItemWithTitle(title.get<std::string>());
            }
            return popup;
        });
    });
}
