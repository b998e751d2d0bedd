// Windows: a title, a frame and a content view, usually the view of a content view controller.
//
//   auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 480, 270), "Qorvi");
//   window->setContentViewController(controller);   // builds the controller's view now
//   window->makeKeyAndOrderFront();
//
// The application shows its visible windows to the user and closes them (NSApplication.h).
#pragma once

#include "AppKit/NSGeometry.h"
#include "AppKit/NSView.h"
#include "AppKit/NSViewController.h"

#include <memory>
#include <string>

class NSWindow {
public:
    explicit NSWindow(NSRect frame = {}, std::string title = "") : frame_(frame), title_(std::move(title)) {}
    NSWindow(const NSWindow&) = delete;
    NSWindow& operator=(const NSWindow&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    NSRect frame() const { return frame_; }

    // The controller whose view fills the window; setting it builds that view (and so may throw
    // what the controller's view loading throws) and makes it the content view.
    const std::shared_ptr<NSViewController>& contentViewController() const { return contentViewController_; }
    void setContentViewController(std::shared_ptr<NSViewController> controller);
    const NSViewPtr& contentView() const { return contentView_; }
    void setContentView(NSViewPtr view) { contentView_ = std::move(view); }

    bool isVisible() const { return visible_; }
    void makeKeyAndOrderFront() { visible_ = true; }
    // Hides the window for good: a closed window is not shown again.
    void close() {
        visible_ = false;
        closed_ = true;
    }
    bool isClosed() const { return closed_; }

private:
    NSRect frame_;
    std::string title_;
    std::shared_ptr<NSViewController> contentViewController_;
    NSViewPtr contentView_;
    bool visible_ = false;
    bool closed_ = false;
};
