#include "AppKit/NSMenu.h"

void NSMenuItem::performAction() const {
    if (action_) action_();
}

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(int64_t index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<size_t>(index)];
}

std::shared_ptr<NSMenuItem> NSMenu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_) {
        if (item->title() == title) return item;
    }
    return nullptr;
}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) {
    if (item) items_.push_back(std::move(item));
}

std::shared_ptr<NSMenuItem> NSMenu::addItemWithTitle(std::string title, NSMenuAction action) {
    auto item = std::make_shared<NSMenuItem>(std::move(title), std::move(action));
    items_.push_back(item);
    return item;
}
