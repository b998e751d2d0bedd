#include "AppKit/NSStoryboard.h"

#include "AppKit/NSPopUpButton.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using nlohmann::json;

namespace {

// Storyboards are small; a larger file is refused rather than read into memory.
constexpr size_t kMaxStoryboardBytes = 1024 * 1024;

NSErrorPtr storyboardError(const std::string& name, const std::string& what) {
    return NSError::withDescription("Storyboard \"" + name + "\": " + what);
}

}  // namespace

struct NSStoryboard::Document {
    json scenes;
};

NSStoryboard::NSStoryboard(std::string name, std::shared_ptr<NSBundle> bundle, std::shared_ptr<const Document> document)
    : name_(std::move(name)), bundle_(std::move(bundle)), document_(std::move(document)) {}

std::shared_ptr<NSStoryboard> NSStoryboard::storyboardWithName(const std::string& name, std::shared_ptr<NSBundle> bundle,
                                                               NSErrorPtr* error) {
    if (!bundle) bundle = NSBundle::mainBundle();
    const auto path = bundle->pathForResource(name, "storyboard");
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        NSSetError(error, storyboardError(name, "no such resource in the bundle"));
        return nullptr;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxStoryboardBytes) {
        NSSetError(error, storyboardError(name, "the file is too large"));
        return nullptr;
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    json parsed = json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("scenes") || !parsed["scenes"].is_array()) {
        NSSetError(error, storyboardError(name, "not a JSON object with a \"scenes\" list"));
        return nullptr;
    }
    auto document = std::make_shared<Document>();
    document->scenes = std::move(parsed["scenes"]);
    // Storyboards may hold popup buttons; make the class known to the layouts they carry.
    NSPopUpButton::registerLayoutClass();
    return std::make_shared<NSStoryboard>(name, std::move(bundle), std::move(document));
}

std::shared_ptr<NSViewController> NSStoryboard::instantiateControllerWithIdentifier(const std::string& identifier,
                                                                                   NSErrorPtr* error) const {
    for (const auto& scene : document_->scenes) {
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
        layout["views"] = scene.value("views", json::array());
        NSErrorPtr layoutError;
        auto nib = NSNib::nibWithJsonText(layout.dump(), name_ + "/" + identifier, &layoutError);
        if (!nib) {
            NSSetError(error, storyboardError(name_, where + ": " + layoutError->localizedDescription()));
            return nullptr;
        }
        return factory(NSCoder(std::move(nib), bundle_));
    }
    NSSetError(error, storyboardError(name_, "no scene with the identifier \"" + identifier + "\""));
    return nullptr;
}
