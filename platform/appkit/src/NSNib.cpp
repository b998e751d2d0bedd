/*
 * Turns a JSON layout, a "views" list of nested view entries, into live views. A layout is read
 * from text or from a bundle resource and checked for its shape; instantiateWithOwner then builds
 * each top-level entry through a Builder, which makes the view with the factory registered for its
 * "class", sets its frame, builds its subviews, and connects outlets and actions to the owner.
 * View classes come from a process-wide registry that other code can add to. The first error stops
 * the build and gives one message naming the path of the failing entry.
 */
#include "AppKit/NSNib.h"

#include "AppKit/NSButton.h"
#include "AppKit/NSControl.h"
#include "AppKit/NSTextField.h"

#include "JsonResource.h"
#include "ProcessRegistry.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

using qw::appkit::jsonText;

// Layouts are small; these bounds keep a damaged or hostile file from costing without end.
constexpr size_t kMaxViews = 10000;
// Depth starts at 0 for a top-level entry and fails only above 64, so 65 levels of nesting are
// allowed.
constexpr int kMaxDepth = 64;

// A view class whose one text key sets its text through `set`.
template <class View>
NSNib::ViewFactory textViewClass(const char* key, void (View::*set)(std::string)) {
    // When jsonText gives nothing, no view is made and problem keeps whatever jsonText put there.
    return [key, set](const json& entry, std::string& problem) -> NSViewPtr {
        auto text = jsonText(entry, key, problem);
        if (!text) return nullptr;
        auto view = std::make_shared<View>();
        (*view.*set)(std::move(*text));
        return view;
    };
}

qw::appkit::NamedFactories<NSNib::ViewFactory>& classes() {
    // Built once on first use with the three built-in classes; registerViewClass writes into this
    // same registry.
    static qw::appkit::NamedFactories<NSNib::ViewFactory> registry({
        {"NSView", [](const json&, std::string&) -> NSViewPtr { return std::make_shared<NSView>(); }},
        {"NSTextField", textViewClass("text", &NSTextField::setStringValue)},
        {"NSButton", textViewClass("title", &NSButton::setTitle)},
    });
    return registry;
}

// An error about the layout file `name` as a whole.
NSErrorPtr layoutError(const std::string& name, const std::string& what) {
    return NSError::withDescription("Layout \"" + name + "\" " + what);
}

// The layout of `document`; nothing, with an error, when it is no JSON object with a "views" list.
std::shared_ptr<NSNib> layoutOf(json document, const std::string& name, NSErrorPtr* error) {
    // json::parse runs without exceptions, so a parse failure arrives here as a discarded value
    // and gets this same message.
    if (document.is_discarded() || !document.is_object() || !document.contains("views") ||
        !document["views"].is_array()) {
        NSSetError(error, layoutError(name, "is not a JSON object with a \"views\" list"));
        return nullptr;
    }
    // The parsed document is shared and const, so every instantiation reads the same JSON.
    return std::make_shared<NSNib>(std::make_shared<const json>(std::move(document)), name);
}

// One Builder serves a whole instantiation: count_ runs across all top-level entries, so the view
// limit covers the entire layout.
class Builder {
public:
    Builder(const std::shared_ptr<NSNibOwner>& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

    NSViewPtr build(const json& entry, const std::string& where, int depth) {
        if (depth > kMaxDepth) return fail(where, "views nest too deeply");
        // Each entry, nested or not, counts once before anything else is checked, so the 10001st
        // view fails.
        if (++count_ > kMaxViews) return fail(where, "too many views");
        if (!entry.is_object()) return fail(where, "is not an object");
        std::string problem;
        // A missing "class" leaves problem empty and gets its own message; a "class" that jsonText
        // refuses reports jsonText's reason.
        const auto className = entry.contains("class") ? jsonText(entry, "class", problem) : std::nullopt;
        if (!className) return fail(where, problem.empty() ? "has no \"class\"" : problem);
        // The path grows with each level, e.g. views[0] (NSView).subviews[2] (NSButton), so a
        // message points at the exact entry.
        const std::string here = where + " (" + *className + ")";
        const auto factory = classes().find(*className);
        if (!factory) return fail(here, "unknown class \"" + *className + "\"");
        NSViewPtr view = factory(entry, problem);
        if (!view) return fail(here, problem.empty() ? "cannot be made" : problem);

        NSRect frame = view->frame();
        // readJsonFrame starts from the view's current frame, and the result is set back only when
        // it succeeds.
        if (!qw::appkit::readJsonFrame(entry, frame, problem)) return fail(here, problem);
        view->setFrame(frame);
        if (const auto subviews = entry.find("subviews"); subviews != entry.end()) {
            if (!subviews->is_array()) return fail(here, "\"subviews\" is not a list");
            for (size_t i = 0; i < subviews->size(); ++i) {
                auto child = build((*subviews)[i], here + ".subviews[" + std::to_string(i) + "]", depth + 1);
                // A failed child has already recorded its problem through fail, so the parent only
                // passes null upward.
                if (!child) return nullptr;
                view->addSubview(child);
            }
        }
        const auto outlet = jsonText(entry, "outlet", problem);
        if (!outlet) return fail(here, problem);
        if (!outlet->empty()) {
            // An outlet needs an owner that accepts it; with no owner, any named outlet fails.
            if (!owner_ || !owner_->setOutlet(*outlet, view)) {
                return fail(here, "the owner has no outlet \"" + *outlet + "\" for a " + *className);
            }
        }
        const auto action = jsonText(entry, "action", problem);
        if (!action) return fail(here, problem);
        if (!action->empty()) {
            auto control = std::dynamic_pointer_cast<NSControl>(view);
            // Only an NSControl can carry an action, and the owner must know the action before it
            // becomes the target.
            if (!control) return fail(here, "has an action but is no control");
            if (!owner_ || !owner_->hasAction(*action)) return fail(here, "the owner has no action \"" + *action + "\"");
            control->setTarget(owner_);
            control->setAction(*action);
        }
        return view;
    }

    const std::string& problem() const { return problem_; }

private:
    NSViewPtr fail(const std::string& where, const std::string& what) {
        // problem_ keeps the first message it is given.
        if (problem_.empty()) problem_ = "Layout \"" + name_ + "\": " + where + " " + what;
        return nullptr;
    }

    std::shared_ptr<NSNibOwner> owner_;
    std::string name_;
    size_t count_ = 0;
    std::string problem_;
};

}  // namespace

NSNib::NSNib(std::shared_ptr<const json> document, std::string name)
    : document_(std::move(document)), name_(std::move(name)) {}

std::shared_ptr<NSNib> NSNib::nibWithJsonText(std::string_view text, const std::string& name, NSErrorPtr* error) {
    // The size is checked before parsing, so oversized text is never parsed.
    if (text.size() > qw::appkit::kMaxInterfaceFileBytes) {
        NSSetError(error, layoutError(name, "is too large"));
        return nullptr;
    }
    return layoutOf(json::parse(text, nullptr, false), name, error);
}

std::shared_ptr<NSNib> NSNib::initWithNibNamed(const std::string& name, const std::shared_ptr<NSBundle>& bundle,
                                               NSErrorPtr* error) {
    std::string problem;
    auto document = bundle ? qw::appkit::readJsonResource(*bundle, name, "json", problem) : std::nullopt;
    // A missing bundle and a missing resource give the same not-found message; other read problems
    // fall through to the shape check.
    if (!bundle || problem == qw::appkit::kNoSuchResource) {
        NSSetError(error, NSError::withDescription("No layout resource \"" + name + "\" in the bundle"));
        return nullptr;
    }
    if (problem == qw::appkit::kFileTooLarge) {
        NSSetError(error, layoutError(name, "is too large"));
        return nullptr;
    }
    // A resource that could not be read as JSON becomes a discarded value, which layoutOf reports
    // as having the wrong shape.
    return layoutOf(document ? std::move(*document) : json(json::value_t::discarded), name, error);
}

bool NSNib::instantiateWithOwner(const std::shared_ptr<NSNibOwner>& owner, std::vector<NSViewPtr>* topLevelObjects,
                                 NSErrorPtr* error) {
    Builder builder(owner, name_);
    std::vector<NSViewPtr> views;
    // layoutOf has checked that "views" exists and is an array.
    const json& list = (*document_)["views"];
    for (size_t i = 0; i < list.size(); ++i) {
        auto view = builder.build(list[i], "views[" + std::to_string(i) + "]", 0);
        // A failure ends the instantiation: views built so far are dropped, and topLevelObjects
        // and kept_ are left unchanged.
        if (!view) {
            NSSetError(error, NSError::withDescription(builder.problem()));
            return false;
        }
        views.push_back(std::move(view));
    }
    // Without a caller's list, the nib keeps the views alive itself in kept_, replacing any views
    // an earlier call kept.
    if (topLevelObjects) {
        *topLevelObjects = std::move(views);
    } else {
        kept_ = std::move(views);
    }
    return true;
}

void NSNib::registerViewClass(const std::string& className, ViewFactory factory) {
    classes().set(className, std::move(factory));
}
