/*
 * Shows a controller's view as content, loading it then; null clears both.
 */
#include "AppKit/NSWindow.h"

void NSWindow::setContentViewController(std::shared_ptr<NSViewController> controller) {
    contentView_ = controller ? controller->view() : nullptr;
    contentViewController_ = std::move(controller);
}
