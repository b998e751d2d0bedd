/*
 * Maintains the view tree: a parent owns its subviews through shared pointers while each child
 * points back weakly, and adding a view first detaches it from any former parent.
 */
#include "AppKit/NSView.h"

#include <algorithm>

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
    if (!view || view.get() == this) return;
    view->removeFromSuperview();
    view->superview_ = weak_from_this();
    subviews_.push_back(view);
}

void NSView::removeFromSuperview() {
    const auto parent = superview_.lock();
    superview_.reset();
    if (!parent) return;
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                   siblings.end());
}

void NSView::drawRect(NSRect /*dirtyRect*/) {}
