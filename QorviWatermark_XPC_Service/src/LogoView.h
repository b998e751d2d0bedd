// The information panel of custom parameter 99: the effect's title and the service bundle's
// version, laid out by the layout resource "LogoView" of the bundle that holds this class.
//
//   std::shared_ptr<NSView> panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
//   // panel's subview is the layout's content: title "Qorvi动态水印", version line "版本:1.0"
//
// The principal hands the panel to the host, which owns it from then on.
#pragma once

#include "AppKit/NSButton.h"
#include "AppKit/NSNibConnections.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSView.h"
#include "Foundation/NSKeyedArchiver.h"

#include <memory>
#include <string_view>

class LogoView : public NSView, public NSNibOwner {
public:
    // A panel at `frame`, set up from its layout. When the layout resource, one of the four
    // outlets, or the main bundle's short version is missing, the panel is still made: one line
    // goes to the system log, and what is missing stays empty.
    static std::shared_ptr<LogoView> initWithFrame(NSRect frame);
    // As initWithFrame with the frame an archive holds ("x", "y", "width", "height").
    static std::shared_ptr<LogoView> initWithCoder(const NSCoder& coder);

    std::string className() const override { return "LogoView"; }

    // The superclass drawing, then the content view takes the drawn rectangle as its frame.
    void drawRect(NSRect dirtyRect) override;
    // Writes "点击" on standard output.
    void testAction(const NSViewPtr& sender);

    // The outlets; the layout fills them, and they own nothing (the views belong to the panel).
    std::weak_ptr<NSButton> test_button;
    std::weak_ptr<NSView> contentView;
    std::weak_ptr<NSTextField> title;
    std::weak_ptr<NSTextField> version;

    bool setOutlet(std::string_view name, const NSViewPtr& view) override;
    bool performAction(std::string_view action, const NSViewPtr& sender) override;
    bool hasAction(std::string_view action) const override;

    explicit LogoView(NSRect frame) : NSView(frame) {}  // use initWithFrame: it runs the set-up

private:
    void setUpPanel();
};
