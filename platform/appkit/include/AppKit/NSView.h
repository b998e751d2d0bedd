// Views: a rectangle in its superview, and subviews in back-to-front order. A view owns its
// subviews; a subview knows its superview without owning it.
//
//   auto panel = std::make_shared<NSView>(NSMakeRect(0, 0, 200, 60));
//   panel->addSubview(content);          // panel now keeps content alive
//   panel->drawRect(panel->bounds());
#pragma once

#include "AppKit/NSGeometry.h"

#include <memory>
#include <string>
#include <vector>

class NSView : public std::enable_shared_from_this<NSView> {
public:
    explicit NSView(NSRect frame = {}) : frame_(frame) {}
    virtual ~NSView() = default;
    NSView(const NSView&) = delete;
    NSView& operator=(const NSView&) = delete;

    // The class name, as layouts name view classes.
    virtual std::string className() const { return "NSView"; }

    NSRect frame() const { return frame_; }
    void setFrame(NSRect frame) { frame_ = frame; }
    // The view's own rectangle: origin (0, 0), the frame's size.
    NSRect bounds() const { return NSRect{{0, 0}, frame_.size}; }

    // Adds `view` on top of the subviews, taking it from its former superview.
    void addSubview(const std::shared_ptr<NSView>& view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    std::shared_ptr<NSView> superview() const { return superview_.lock(); }

    // Draws the part `dirtyRect` of the view; a plain view draws nothing.
    virtual void drawRect(NSRect dirtyRect);

private:
    NSRect frame_;
    std::vector<std::shared_ptr<NSView>> subviews_;
    std::weak_ptr<NSView> superview_;
};

using NSViewPtr = std::shared_ptr<NSView>;
