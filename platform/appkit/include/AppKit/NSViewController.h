// View controllers: own a view tree built from a layout and are the owner of that layout, which
// sets their outlets and sends them its actions. The view is built when it is first asked for,
// then viewDidLoad runs once.
//
//   class Panel : public NSViewController {
//   public:
//       explicit Panel(const NSStoryboardCoder& coder) : NSViewController(coder) {}
//       void viewDidLoad() override { NSViewController::viewDidLoad(); title.lock()->setStringValue("…"); }
//       std::weak_ptr<NSTextField> title;
//       bool setOutlet(std::string_view name, const NSViewPtr& view) override;   // from a table
//       ...
//   };
//   NSViewController::registerClass("Panel", [](const NSStoryboardCoder& c) { return std::make_shared<Panel>(c); });
//
// Controllers are shared objects (std::make_shared): the layout aims its actions at them weakly.
#pragma once

#include "AppKit/NSNib.h"
#include "AppKit/NSNibConnections.h"
#include "AppKit/NSView.h"
#include "Foundation/NSBundle.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a storyboard hands a controller it instantiates (initWithCoder:): the scene's layout and
// its bundle. Its name stays apart from Foundation's archive coder, NSCoder: a program may link
// both, and two classes of one name would share their inline members' symbols.
class NSStoryboardCoder {
public:
    NSStoryboardCoder(std::shared_ptr<NSNib> layout, std::shared_ptr<NSBundle> bundle)
        : layout_(std::move(layout)), bundle_(std::move(bundle)) {}
    const std::shared_ptr<NSNib>& layout() const { return layout_; }
    const std::shared_ptr<NSBundle>& bundle() const { return bundle_; }

private:
    std::shared_ptr<NSNib> layout_;
    std::shared_ptr<NSBundle> bundle_;
};

class NSViewController : public NSNibOwner, public std::enable_shared_from_this<NSViewController> {
public:
    // initWithCoder: the view comes from the scene's layout.
    explicit NSViewController(const NSStoryboardCoder& coder);
    // initWithNibName:bundle: the view comes from the layout resource `nibName` of `bundle`
    // (the main bundle when none is given); without a name the view is an empty view.
    NSViewController(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle);
    ~NSViewController() override;
    NSViewController(const NSViewController&) = delete;
    NSViewController& operator=(const NSViewController&) = delete;

    // The view, built on first use (loadView, then viewDidLoad). Throws
    // NSInternalInconsistencyException when the layout cannot be built.
    NSViewPtr view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    const std::shared_ptr<NSBundle>& nibBundle() const { return bundle_; }

    // Builds the view from the layout: its one top-level view, or a plain view holding several.
    virtual void loadView();
    // Runs once, right after the view was built.
    virtual void viewDidLoad() {}

    // A controller of its own has no outlets or actions; subclasses answer from their table.
    bool setOutlet(std::string_view name, const NSViewPtr& view) override;
    bool performAction(std::string_view action, const NSViewPtr& sender) override;
    bool hasAction(std::string_view action) const override;

    // Controller classes by the names storyboards use.
    using Factory = std::function<std::shared_ptr<NSViewController>(const NSStoryboardCoder& coder)>;
    static bool registerClass(const std::string& className, Factory factory);
    static Factory classNamed(const std::string& className);

protected:
    void setView(NSViewPtr view) { view_ = std::move(view); }

private:
    std::shared_ptr<NSNib> layout_;
    std::optional<std::string> nibName_;
    std::shared_ptr<NSBundle> bundle_;
    NSViewPtr view_;
};
