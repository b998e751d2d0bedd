/*
 * Hands the control's action to its target, with the control as sender.
 */
#include "AppKit/NSControl.h"

bool NSControl::sendAction() {
    const auto receiver = target();
    if (!receiver || action_.empty()) return false;
    return receiver->performAction(action_, shared_from_this());
}
