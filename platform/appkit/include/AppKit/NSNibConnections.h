// How layouts reach their owner: outlets and actions by name.
//
// A class that owns layouts describes its outlets and actions once, as a table, and answers the
// loader's requests from it:
//
//   class Panel : public NSView, public NSNibOwner {
//   public:
//       std::weak_ptr<NSTextField> title;
//       void testAction(const NSViewPtr& sender);
//       bool setOutlet(std::string_view name, const NSViewPtr& view) override {
//           return connections().setOutlet(*this, name, view);
//       }
//       bool performAction(std::string_view action, const NSViewPtr& sender) override {
//           return connections().performAction(*this, action, sender);
//       }
//       bool hasAction(std::string_view action) const override { return connections().hasAction(action); }
//   private:
//       static const NSNibConnectionTable<Panel>& connections() {
//           static const NSNibConnectionTable<Panel> table(
//               {nibOutlet("title", &Panel::title)}, {{"testAction:", &Panel::testAction}});
//           return table;
//       }
//   };
#pragma once

#include "AppKit/NSView.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Something a control sends its action to.
class NSActionTarget {
public:
    virtual ~NSActionTarget() = default;
    // Performs `action` (a selector name such as "testAction:") for `sender`; false when the
    // object has no such action.
    virtual bool performAction(std::string_view action, const NSViewPtr& sender) = 0;
    virtual bool hasAction(std::string_view action) const = 0;
};

// The owner of a layout: the loader sets its outlets and makes it the target of the actions.
class NSNibOwner : public NSActionTarget {
public:
    // Sets the outlet `name` to `view`; false when there is no such outlet or the view is not
    // of the outlet's class.
    virtual bool setOutlet(std::string_view name, const NSViewPtr& view) = 0;
};

// The outlets and actions of one owner class.
template <class Owner>
class NSNibConnectionTable {
public:
    struct Outlet {
        std::string_view name;
        std::function<bool(Owner&, const NSViewPtr&)> connect;
    };
    struct Action {
        std::string_view name;
        void (Owner::*method)(const NSViewPtr& sender);
    };

    NSNibConnectionTable(std::initializer_list<Outlet> outlets, std::initializer_list<Action> actions)
        : outlets_(outlets), actions_(actions) {}

    bool setOutlet(Owner& owner, std::string_view name, const NSViewPtr& view) const {
        for (const auto& outlet : outlets_) {
            if (outlet.name == name) return outlet.connect(owner, view);
        }
        return false;
    }
    bool performAction(Owner& owner, std::string_view name, const NSViewPtr& sender) const {
        for (const auto& action : actions_) {
            if (action.name == name) {
                (owner.*action.method)(sender);
                return true;
            }
        }
        return false;
    }
    bool hasAction(std::string_view name) const {
        for (const auto& action : actions_) {
            if (action.name == name) return true;
        }
        return false;
    }

private:
    std::vector<Outlet> outlets_;
    std::vector<Action> actions_;
};

// An outlet held in a weak member: the view is stored when it is a `View`.
template <class Owner, class View>
typename NSNibConnectionTable<Owner>::Outlet nibOutlet(std::string_view name, std::weak_ptr<View> Owner::*member) {
    return {name, [member](Owner& owner, const NSViewPtr& view) {
                auto typed = std::dynamic_pointer_cast<View>(view);
                if (!typed) return false;
                owner.*member = typed;
                return true;
            }};
}
