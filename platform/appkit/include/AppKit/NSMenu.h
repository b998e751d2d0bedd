// Menus and their items: titles, tags and the action an item sends when it is chosen. The main
// menu of an application and the entries of a popup button are both menus.
//
//   NSMenu menu("Help");
//   auto item = menu.addItemWithTitle("联系我们", [] { openContactPage(); });
//   item->setTag(7);
//   menu.itemWithTitle("联系我们")->performAction();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a control or menu item does when it is used; the sender is implied by who calls it.
using NSMenuAction = std::function<void()>;

class NSMenuItem {
public:
    explicit NSMenuItem(std::string title, NSMenuAction action = {})
        : title_(std::move(title)), action_(std::move(action)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    void setAction(NSMenuAction action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }
    // Sends the item's action; an item without one does nothing.
    void performAction() const;

private:
    std::string title_;
    int64_t tag_ = 0;
    NSMenuAction action_;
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

    void addItem(std::shared_ptr<NSMenuItem> item);
    std::shared_ptr<NSMenuItem> addItemWithTitle(std::string title, NSMenuAction action = {});
    void removeAllItems() { items_.clear(); }

private:
    std::string title_;
    std::vector<std::shared_ptr<NSMenuItem>> items_;
};
