/*
 * Loads a storyboard resource, a JSON object with a "scenes" list, and makes view controllers from
 * its scenes by identifier. Each scene names a controller class, looked up through
 * NSViewController::classNamed, and carries a "views" list that is wrapped as a layout and parsed
 * again by NSNib. The controller factory receives that nib, together with the storyboard's bundle,
 * through an NSStoryboardCoder.
 */
#include "AppKit/NSStoryboard.h"

#include "AppKit/NSPopUpButton.h"

#include "JsonResource.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

NSErrorPtr storyboardError(const std::string& name, const std::string& what) {
    return NSError::withDescription("Storyboard \"" + name + "\": " + what);
}

}  // namespace

// Holds only the scenes list, moved out of the parsed resource.
struct NSStoryboard::Document {
    json scenes;
};

NSStoryboard::NSStoryboard(std::string name, std::shared_ptr<NSBundle> bundle, std::shared_ptr<const Document> document)
    : name_(std::move(name)), bundle_(std::move(bundle)), document_(std::move(document)) {}

std::shared_ptr<NSStoryboard> NSStoryboard::storyboardWithName(const std::string& name, std::shared_ptr<NSBundle> bundle,
                                                               NSErrorPtr* error) {
    // A null bundle means the main bundle.
    if (!bundle) bundle = NSBundle::mainBundle();
    std::string problem;
    auto parsed = qw::appkit::readJsonResource(*bundle, name, "storyboard", problem);
    // Text that is not JSON is not reported here; it falls to the shape check below and gets the
    // same message as a wrong shape.
    if (!parsed && problem != qw::appkit::kNotJson) {
        NSSetError(error, storyboardError(name, problem));
        return nullptr;
    }
    if (!parsed || !parsed->is_object() || !parsed->contains("scenes") || !(*parsed)["scenes"].is_array()) {
        NSSetError(error, storyboardError(name, "not a JSON object with a \"scenes\" list"));
        return nullptr;
    }
    auto document = std::make_shared<Document>();
    document->scenes = std::move((*parsed)["scenes"]);
    // Storyboards may hold popup buttons; make the class known to the layouts they carry.
    NSPopUpButton::registerLayoutClass();
    return std::make_shared<NSStoryboard>(name, std::move(bundle), std::move(document));
}

std::shared_ptr<NSViewController> NSStoryboard::instantiateControllerWithIdentifier(const std::string& identifier,
                                                                                   NSErrorPtr* error) const {
    for (const auto& scene : document_->scenes) {
        // Scenes that are not objects or whose identifier differs are skipped, so the first match
        // wins and later duplicates are never reached.
        if (!scene.is_object() || scene.value("identifier", json()) != identifier) continue;
        const std::string where = "the scene \"" + identifier + "\"";
        const auto className = scene.find("class");
        if (className == scene.end() || !className->is_string()) {
            NSSetError(error, storyboardError(name_, where + " names no class"));
            return nullptr;
        }
        const auto factory = NSViewController::classNamed(className->get<std::string>());
        if (!factory) {
            NSSetError(error, storyboardError(name_, where + " has the unknown class \"" +
                                                         className->get<std::string>() + "\""));
            return nullptr;
        }
        json layout = json::object();
        // A scene without "views" gets an empty list, so its nib builds no views.
        layout["views"] = scene.value("views", json::array());
        NSErrorPtr layoutError;
        // Going through text lets nibWithJsonText apply its size limit and shape check; the nib is
        // named after the storyboard and the identifier.
        auto nib = NSNib::nibWithJsonText(layout.dump(), name_ + "/" + identifier, &layoutError);
        if (!nib) {
            NSSetError(error, storyboardError(name_, where + ": " + layoutError->localizedDescription()));
            return nullptr;
        }
        return factory(NSStoryboardCoder(std::move(nib), bundle_));
    }
    // Reached only when no scene's identifier matched.
    NSSetError(error, storyboardError(name_, "no scene with the identifier \"" + identifier + "\""));
    return nullptr;
}
