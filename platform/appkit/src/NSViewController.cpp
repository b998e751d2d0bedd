/*
 * Lets a view controller build its view lazily. view() calls loadView on first use. loadView takes
 * the storyboard's layout, or else loads the named nib from the bundle, and instantiates it with
 * the controller as owner. One top-level view becomes the view itself, while several are wrapped
 * in a plain container. Controller subclasses are looked up by name in a process-wide registry of
 * factories.
 */
#include "AppKit/NSViewController.h"

#include "AppKit/NSException.h"

#include "ProcessRegistry.h"

#include <vector>

namespace {

// A function-local static, so the registry exists on first use whatever order other files register
// in during static initialisation.
qw::appkit::NamedFactories<NSViewController::Factory>& classes() {
    static qw::appkit::NamedFactories<NSViewController::Factory> registry;
    return registry;
}

}  // namespace

NSViewController::NSViewController(const NSStoryboardCoder& coder)
    : layout_(coder.layout()), bundle_(coder.bundle()) {}

NSViewController::NSViewController(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle)
    : nibName_(std::move(nibName)), bundle_(bundle ? std::move(bundle) : NSBundle::mainBundle()) {}

NSViewController::~NSViewController() = default;

NSViewPtr NSViewController::view() {
    if (!view_) {
        loadView();
        // If a loadView override sets no view, a plain view is put in, so viewDidLoad and callers
        // always get a non-null view.
        if (!view_) view_ = std::make_shared<NSView>();
        viewDidLoad();
    }
    return view_;
}

void NSViewController::loadView() {
    auto layout = layout_;
    NSErrorPtr error;
    if (!layout && nibName_) {
        layout = NSNib::initWithNibNamed(*nibName_, bundle_, &error);
        if (!layout) throw NSInternalInconsistencyException(error->localizedDescription());
    }
    if (!layout) {
        setView(std::make_shared<NSView>());
        return;
    }
    std::vector<NSViewPtr> topLevel;
    if (!layout->instantiateWithOwner(shared_from_this(), &topLevel, &error)) {
        throw NSInternalInconsistencyException(error->localizedDescription());
    }
    if (topLevel.size() == 1) {
        setView(topLevel.front());
        return;
    }
    auto container = std::make_shared<NSView>();
    for (const auto& view : topLevel) container->addSubview(view);
    setView(container);
}

bool NSViewController::setOutlet(std::string_view, const NSViewPtr&) { return false; }
bool NSViewController::performAction(std::string_view, const NSViewPtr&) { return false; }
bool NSViewController::hasAction(std::string_view) const { return false; }

bool NSViewController::registerClass(const std::string& className, Factory factory) {
    classes().set(className, std::move(factory));
    return true;
}

NSViewController::Factory NSViewController::classNamed(const std::string& className) {
    return classes().find(className);
}
