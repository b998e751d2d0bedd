// A text field: a control that shows one text.
#pragma once

#include "AppKit/NSControl.h"

#include <string>

class NSTextField : public NSControl {
public:
    using NSControl::NSControl;
    std::string className() const override { return "NSTextField"; }

    const std::string& stringValue() const { return stringValue_; }
    void setStringValue(std::string value) { stringValue_ = std::move(value); }

private:
    std::string stringValue_;
};
