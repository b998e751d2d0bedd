// A control: a view that sends an action by name to its target when the user works it.
//
//   control->setTarget(owner);             // held weakly: a control never keeps its target alive
//   control->setAction("testAction:");
//   control->sendAction();                 // owner->performAction("testAction:", control)
#pragma once

#include "AppKit/NSNibConnections.h"
#include "AppKit/NSView.h"

#include <memory>
#include <string>

class NSControl : public NSView {
public:
    using NSView::NSView;
    std::string className() const override { return "NSControl"; }

    std::shared_ptr<NSActionTarget> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSActionTarget>& target) { target_ = target; }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }

    // Sends the action to the target; false when there is no target or action, or the target
    // does not know the action.
    bool sendAction();

private:
    std::weak_ptr<NSActionTarget> target_;
    std::string action_;
};
