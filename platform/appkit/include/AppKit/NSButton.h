// A push button: a title, and its action sent to its target when it is pressed.
#pragma once

#include "AppKit/NSControl.h"

#include <string>

class NSButton : public NSControl {
public:
    using NSControl::NSControl;
    std::string className() const override { return "NSButton"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // Presses the button: sends its action; false when nothing received it.
    bool performClick() { return sendAction(); }

private:
    std::string title_;
};
