#include "AppKit/NSNib.h"

#include "AppKit/NSButton.h"
#include "AppKit/NSControl.h"
#include "AppKit/NSTextField.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

using nlohmann::json;

namespace {

// Layouts are small; these bounds keep a damaged or hostile file from costing without end.
constexpr size_t kMaxLayoutBytes = 1024 * 1024;
constexpr size_t kMaxViews = 10000;
constexpr int kMaxDepth = 64;

// A text value of the entry, or the empty text when the key is absent.
bool readText(const json& entry, const char* key, std::string& out, std::string& problem) {
    const auto it = entry.find(key);
    if (it == entry.end()) return true;
    if (!it->is_string()) {
        problem = std::string("\"") + key + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

struct ClassRegistry {
    std::mutex lock;
    std::map<std::string, NSNib::ViewFactory> factories;

    ClassRegistry() {
        factories["NSView"] = [](const json&, std::string&) -> NSViewPtr { return std::make_shared<NSView>(); };
        factories["NSTextField"] = [](const json& entry, std::string& problem) -> NSViewPtr {
            std::string text;
            if (!readText(entry, "text", text, problem)) return nullptr;
            auto field = std::make_shared<NSTextField>();
            field->setStringValue(std::move(text));
            return field;
        };
        factories["NSButton"] = [](const json& entry, std::string& problem) -> NSViewPtr {
            std::string title;
            if (!readText(entry, "title", title, problem)) return nullptr;
            auto button = std::make_shared<NSButton>();
            button->setTitle(std::move(title));
            return button;
        };
    }

    NSNib::ViewFactory find(const std::string& name) {
        const std::lock_guard guard(lock);
        const auto it = factories.find(name);
        return it == factories.end() ? NSNib::ViewFactory() : it->second;
    }
};

ClassRegistry& classes() {
    static ClassRegistry registry;
    return registry;
}

bool isFiniteNumber(const json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

class Builder {
public:
    Builder(const std::shared_ptr<NSNibOwner>& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

    NSViewPtr build(const json& entry, const std::string& where, int depth) {
        if (depth > kMaxDepth) return fail(where, "views nest too deeply");
        if (++count_ > kMaxViews) return fail(where, "too many views");
        if (!entry.is_object()) return fail(where, "is not an object");
        std::string className;
        std::string problem;
        if (!entry.contains("class") || !readText(entry, "class", className, problem)) {
            return fail(where, problem.empty() ? "has no \"class\"" : problem);
        }
        const std::string here = where + " (" + className + ")";
        const auto factory = classes().find(className);
        if (!factory) return fail(here, "unknown class \"" + className + "\"");
        NSViewPtr view = factory(entry, problem);
        if (!view) return fail(here, problem.empty() ? "cannot be made" : problem);

        if (const auto frame = entry.find("frame"); frame != entry.end()) {
            if (!frame->is_array() || frame->size() != 4 || !std::all_of(frame->begin(), frame->end(), isFiniteNumber)) {
                return fail(here, "\"frame\" is not [x, y, width, height]");
            }
            view->setFrame(NSMakeRect((*frame)[0].get<double>(), (*frame)[1].get<double>(), (*frame)[2].get<double>(),
                                      (*frame)[3].get<double>()));
        }
        if (const auto subviews = entry.find("subviews"); subviews != entry.end()) {
            if (!subviews->is_array()) return fail(here, "\"subviews\" is not a list");
            for (size_t i = 0; i < subviews->size(); ++i) {
                auto child = build((*subviews)[i], here + ".subviews[" + std::to_string(i) + "]", depth + 1);
                if (!child) return nullptr;
                view->addSubview(child);
            }
        }
        std::string outlet;
        if (!readText(entry, "outlet", outlet, problem)) return fail(here, problem);
        if (!outlet.empty()) {
            if (!owner_ || !owner_->setOutlet(outlet, view)) {
                return fail(here, "the owner has no outlet \"" + outlet + "\" for a " + className);
            }
        }
        std::string action;
        if (!readText(entry, "action", action, problem)) return fail(here, problem);
        if (!action.empty()) {
            auto control = std::dynamic_pointer_cast<NSControl>(view);
            if (!control) return fail(here, "has an action but is no control");
            if (!owner_ || !owner_->hasAction(action)) return fail(here, "the owner has no action \"" + action + "\"");
            control->setTarget(owner_);
            control->setAction(action);
        }
        return view;
    }

    const std::string& problem() const { return problem_; }

private:
    NSViewPtr fail(const std::string& where, const std::string& what) {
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
    if (text.size() > kMaxLayoutBytes) {
        NSSetError(error, NSError::withDescription("Layout \"" + name + "\" is too large"));
        return nullptr;
    }
    auto document = std::make_shared<json>(json::parse(text, nullptr, false));
    if (document->is_discarded() || !document->is_object() || !document->contains("views") ||
        !(*document)["views"].is_array()) {
        NSSetError(error, NSError::withDescription("Layout \"" + name + "\" is not a JSON object with a \"views\" list"));
        return nullptr;
    }
    return std::make_shared<NSNib>(std::move(document), name);
}

std::shared_ptr<NSNib> NSNib::initWithNibNamed(const std::string& name, const std::shared_ptr<NSBundle>& bundle,
                                               NSErrorPtr* error) {
    const auto path = bundle ? bundle->pathForResource(name, "json") : std::nullopt;
    struct stat info {};
    if (!path || stat(path->c_str(), &info) != 0) {
        NSSetError(error, NSError::withDescription("No layout resource \"" + name + "\" in the bundle"));
        return nullptr;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxLayoutBytes) {
        NSSetError(error, NSError::withDescription("Layout \"" + name + "\" is too large"));
        return nullptr;
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return nibWithJsonText(text.str(), name, error);
}

bool NSNib::instantiateWithOwner(const std::shared_ptr<NSNibOwner>& owner, std::vector<NSViewPtr>* topLevelObjects,
                                 NSErrorPtr* error) {
    Builder builder(owner, name_);
    std::vector<NSViewPtr> views;
    const json& list = (*document_)["views"];
    for (size_t i = 0; i < list.size(); ++i) {
        auto view = builder.build(list[i], "views[" + std::to_string(i) + "]", 0);
        if (!view) {
            NSSetError(error, NSError::withDescription(builder.problem()));
            return false;
        }
        views.push_back(std::move(view));
    }
    if (topLevelObjects) {
        *topLevelObjects = std::move(views);
    } else {
        kept_ = std::move(views);
    }
    return true;
}

void NSNib::registerViewClass(const std::string& className, ViewFactory factory) {
    ClassRegistry& registry = classes();
    const std::lock_guard guard(registry.lock);
    registry.factories.insert_or_assign(className, std::move(factory));
}
