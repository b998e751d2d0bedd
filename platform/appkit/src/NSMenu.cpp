/*
 * Keeps a menu's items in order, finds them by position or title, and sends an item's action to
 * its target with no sender.
 */
#include "AppKit/NSMenu.h"

bool NSMenuItem::performAction() const {
    const auto receiver = target();
    if (!receiver || action_.empty()) return false;
    return receiver->performAction(action_, nullptr);
}

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(int64_t index) const {
    // An index out of range, including the -1 of a failed title search, gives null.
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(const std::string& title) const {
    return itemAtIndex(indexOfItemWithTitle(title));
}

int64_t NSMenu::indexOfItemWithTitle(const std::string& title) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->title() == title) return static_cast<int64_t>(i);
    }
    return -1;
}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) {
    // A null item is not added.
    if (item) items_.push_back(std::move(item));
}

std::shared_ptr<NSMenuItem> NSMenu::addItemWithTitle(std::string title, std::string action) {
    auto item = std::make_shared<NSMenuItem>(std::move(title), std::move(action));
    items_.push_back(item);
    return item;
}
