// Storyboards: a resource `<name>.storyboard` of a bundle, holding scenes; each scene is a view
// controller of a named class with the layout of its view. A small JSON file:
//
//   {"scenes": [
//     {"identifier": "MyVCid", "class": "MyVC",
//      "views": [ ...the scene's view tree, as in a layout resource (NSNib.h)... ]}]}
//
//   auto storyboard = NSStoryboard::storyboardWithName("Storyboard", bundle, &error);
//   auto controller = storyboard->instantiateControllerWithIdentifier("MyVCid", &error);
//
// The controller is made by its class's initWithCoder: (registered with
// NSViewController::registerClass); its view, and with it the outlets, come when first asked for.
#pragma once

#include "AppKit/NSViewController.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"

#include <memory>
#include <string>

class NSStoryboard {
public:
    // The storyboard `name` of `bundle` (the main bundle when none is given); nothing, with an
    // error, when the resource is missing, too large or not a JSON object with a "scenes" list.
    static std::shared_ptr<NSStoryboard> storyboardWithName(const std::string& name, std::shared_ptr<NSBundle> bundle,
                                                            NSErrorPtr* error = nullptr);

    // A new controller of the scene `identifier`; nothing, with an error, when there is no such
    // scene, its entry is malformed, or its class is not known.
    std::shared_ptr<NSViewController> instantiateControllerWithIdentifier(const std::string& identifier,
                                                                          NSErrorPtr* error = nullptr) const;

    struct Document;
    NSStoryboard(std::string name, std::shared_ptr<NSBundle> bundle, std::shared_ptr<const Document> document);

private:
    std::string name_;
    std::shared_ptr<NSBundle> bundle_;
    std::shared_ptr<const Document> document_;
};
