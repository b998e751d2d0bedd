#include "AppKit/NSViewController.h"

#include "AppKit/NSException.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct ClassRegistry {
    std::mutex lock;
    std::map<std::string, NSViewController::Factory> factories;
};

ClassRegistry& classes() {
    static ClassRegistry registry;
    return registry;
}

}  // namespace

NSViewController::NSViewController(const NSCoder& coder) : layout_(coder.layout()), bundle_(coder.bundle()) {}

NSViewController::NSViewController(std::optional<std::string> nibName, std::shared_ptr<NSBundle> bundle)
    : nibName_(std::move(nibName)), bundle_(bundle ? std::move(bundle) : NSBundle::mainBundle()) {}

NSViewController::~NSViewController() = default;

NSViewPtr NSViewController::view() {
    if (!view_) {
        loadView();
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
    ClassRegistry& registry = classes();
    const std::lock_guard guard(registry.lock);
    registry.factories.insert_or_assign(className, std::move(factory));
    return true;
}

NSViewController::Factory NSViewController::classNamed(const std::string& className) {
    ClassRegistry& registry = classes();
    const std::lock_guard guard(registry.lock);
    const auto it = registry.factories.find(className);
    return it == registry.factories.end() ? Factory() : it->second;
}
