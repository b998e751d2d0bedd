#include "AppKit/NSAlert.h"

#include "AppKit/NSPresenter.h"

std::shared_ptr<NSButton> NSAlert::addButtonWithTitle(std::string title) {
    auto button = std::make_shared<NSButton>();
    button->setTitle(std::move(title));
    buttons_.push_back(button);
    return button;
}

NSModalResponse NSAlert::runModal() {
    if (buttons_.empty()) addButtonWithTitle("OK");
    size_t chosen = NSPresenter::shared()->presentAlert(*this);
    // A presenter that answers past the buttons is taken to mean the last one.
    if (chosen >= buttons_.size()) chosen = buttons_.size() - 1;
    return NSAlertFirstButtonReturn + static_cast<NSModalResponse>(chosen);
}
