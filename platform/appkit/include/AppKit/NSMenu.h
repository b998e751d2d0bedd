// Menus and their items: titles, tags, and the action an item sends by name to its target when
// it is chosen. The main menu of an application and the entries of a popup button are menus.
//
//   NSMenu menu("Help");
//   auto item = menu.addItemWithTitle("联系我们", "adout_us:");
//   item->setTarget(delegate);             // held weakly
//   menu.itemWithTitle("联系我们")->performAction();   // delegate->performAction("adout_us:", nullptr)
#pragma once

#include "AppKit/NSNibConnections.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NSMenuItem {
public:
    explicit NSMenuItem(std::string title, std::string action = "")
        : title_(std::move(title)), action_(std::move(action)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }

    std::shared_ptr<NSActionTarget> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSActionTarget>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }

    // Sends the action to the target (a menu item is no view: the sender is empty); false when
    // there is no target or action, or the target does not know the action.
    bool performAction() const;

private:
    std::string title_;
    int64_t tag_ = 0;
    std::weak_ptr<NSActionTarget> target_;
    std::string action_;
};

class NSMenu {
public:
    explicit NSMenu(std::string title = "") : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return items_; }
    int64_t numberOfItems() const { return static_cast<int64_t>(items_.size()); }
    // The item at `index`; nothing when out of range.
    std::shared_ptr<NSMenuItem> itemAtIndex(int64_t index) const;
    // The first item with exactly this title; nothing when there is none.
    std::shared_ptr<NSMenuItem> itemWithTitle(const std::string& title) const;
    // The index of the first item with exactly this title; -1 when there is none.
    int64_t indexOfItemWithTitle(const std::string& title) const;

    void addItem(std::shared_ptr<NSMenuItem> item);
    std::shared_ptr<NSMenuItem> addItemWithTitle(std::string title, std::string action = "");
    void removeAllItems() { items_.clear(); }

private:
    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
};
