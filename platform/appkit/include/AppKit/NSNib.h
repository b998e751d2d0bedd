// Layout resources: a small JSON file `<name>.json` in a bundle's Resources folder that names
// a tree of views, their classes, frames and texts, and how they connect to the layout's owner.
//
//   {"views": [                                         // the top-level views, in order
//     {"class": "NSView", "frame": [0, 0, 200, 60], "outlet": "contentView",
//      "subviews": [
//        {"class": "NSTextField", "frame": [10, 34, 180, 20], "text": "…", "outlet": "title"},
//        {"class": "NSButton", "frame": [150, 4, 44, 20], "title": "点击",
//         "outlet": "test_button", "action": "testAction:"}]}]}
//
// Keys of every view: "class" (required), "frame" [x, y, width, height], "outlet" (the owner's
// outlet that receives the view), "action" (a control's action, sent to the owner), "subviews".
// Each class reads its own keys: NSTextField "text", NSButton "title"; further classes are
// registered with registerViewClass.
//
//   auto nib = NSNib::initWithNibNamed("LogoView", bundle, &error);
//   nib->instantiateWithOwner(owner, nullptr, &error);  // outlets set, actions aimed at owner
#pragma once

#include "AppKit/NSNibConnections.h"
#include "AppKit/NSView.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NSNib {
public:
    // The layout resource `name` ("<name>.json") of `bundle`; nothing, with an error, when it
    // is missing or is not a JSON object with a "views" list.
    static std::shared_ptr<NSNib> initWithNibNamed(const std::string& name, const std::shared_ptr<NSBundle>& bundle,
                                                   NSErrorPtr* error = nullptr);
    // A layout from its JSON text (`name` only names it in errors).
    static std::shared_ptr<NSNib> nibWithJsonText(std::string_view text, const std::string& name,
                                                  NSErrorPtr* error = nullptr);

    // Builds a fresh view tree, sets the owner's outlets and aims the actions at the owner.
    // The top-level views go to `topLevelObjects` when given; otherwise this layout keeps the
    // latest set alive until it is itself released, as the platform's autorelease pool keeps
    // them until the set-up that loaded them has ended. False, with an error naming the view
    // and key, for an unknown class, a bad value, or an outlet or action the owner lacks; the
    // owner may then hold some of the outlets.
    bool instantiateWithOwner(const std::shared_ptr<NSNibOwner>& owner, std::vector<NSViewPtr>* topLevelObjects,
                              NSErrorPtr* error = nullptr);

    // Makes a view of a class from its layout entry, reading the class's own keys; answers
    // nothing and sets `problem` for a bad value.
    using ViewFactory = std::function<NSViewPtr(const nlohmann::json& entry, std::string& problem)>;
    // Makes `className` known to every layout (NSView, NSTextField and NSButton are built in).
    static void registerViewClass(const std::string& className, ViewFactory factory);

    explicit NSNib(std::shared_ptr<const nlohmann::json> document, std::string name);

private:
    std::shared_ptr<const nlohmann::json> document_;
    std::string name_;
    std::vector<NSViewPtr> kept_;
};
