/*
 * Gathers the non-empty string values of every text field in a view's tree, depth first, each view
 * before its subviews, in subview order.
 */
#include "FxHost/ViewTexts.h"

#include "AppKit/NSTextField.h"
#include "AppKit/NSView.h"

namespace {

void collect(const NSView& view, std::vector<std::string>& texts) {
    if (const auto* field = dynamic_cast<const NSTextField*>(&view); field && !field->stringValue().empty())
        texts.push_back(field->stringValue());
    // Recursion covers the whole tree, so a field nested at any depth is found, and a field's own
    // subviews are searched too.
    for (const auto& subview : view.subviews()) collect(*subview, texts);
}

}  // namespace

std::vector<std::string> viewTexts(const NSView& view) {
    std::vector<std::string> texts;
    collect(view, texts);
    return texts;
}
