// Modal alerts: a message, an informative text, a style and buttons in order. The first button
// answers 1000, the second 1001, the third 1002, and so on.
//
//   NSAlert alert;
//   alert.setMessageText("检测到新版本");
//   alert.addButtonWithTitle("去更新");
//   alert.addButtonWithTitle("下次再说");
//   if (alert.runModal() == NSAlertFirstButtonReturn) { ... }
//
// runModal asks the current presenter (NSPresenter::shared(), the console presenter unless a
// program or test sets another) to show the alert and to get the user's choice.
#pragma once

#include "AppKit/NSButton.h"

#include <memory>
#include <string>
#include <vector>

enum NSAlertStyle : long {
    NSAlertStyleWarning = 0,
    NSAlertStyleInformational = 1,
    NSAlertStyleCritical = 2,
};

using NSModalResponse = long;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

class NSAlert {
public:
    const std::string& messageText() const { return messageText_; }
    void setMessageText(std::string text) { messageText_ = std::move(text); }
    const std::string& informativeText() const { return informativeText_; }
    void setInformativeText(std::string text) { informativeText_ = std::move(text); }
    NSAlertStyle alertStyle() const { return style_; }
    void setAlertStyle(NSAlertStyle style) { style_ = style; }

    // Adds a button after the others and answers it.
    std::shared_ptr<NSButton> addButtonWithTitle(std::string title);
    const std::vector<std::shared_ptr<NSButton>>& buttons() const { return buttons_; }

    // Shows the alert and waits for a button: 1000 + the button's index. An alert without
    // buttons gets the one button "OK" first, as the platform gives it.
    NSModalResponse runModal();

private:
    std::string messageText_;
    std::string informativeText_;
    NSAlertStyle style_ = NSAlertStyleWarning;
    std::vector<std::shared_ptr<NSButton>> buttons_;
};
