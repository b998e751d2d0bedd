/*
 * Builds the information panel from its layout resource and wires the layout's views to it. The
 * connection table maps the four outlet names to the weak outlet fields and "testAction:" to
 * testAction; setOutlet, performAction and hasAction only look names up there. initWithFrame must
 * be the way in, because setUpPanel calls shared_from_this, which needs the panel to be owned by a
 * shared_ptr already.
 */
#include "LogoView.h"

#include "AppKit/NSNib.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/StandardOutput.h"

namespace {

const NSNibConnectionTable<LogoView>& connections() {
    static const NSNibConnectionTable<LogoView> table(
        {
            nibOutlet("test_button", &LogoView::test_button),
            nibOutlet("contentView", &LogoView::contentView),
            nibOutlet("title", &LogoView::title),
            nibOutlet("version", &LogoView::version),
        },
        {{"testAction:", &LogoView::testAction}});
    return table;
}

}  // namespace

std::shared_ptr<LogoView> LogoView::initWithFrame(NSRect frame) {
    auto panel = std::make_shared<LogoView>(frame);
    panel->setUpPanel();
    return panel;
}

std::shared_ptr<LogoView> LogoView::initWithCoder(const NSCoder& coder) {
    return initWithFrame(NSMakeRect(coder.decodeDoubleForKey("x"), coder.decodeDoubleForKey("y"),
                                    coder.decodeDoubleForKey("width"), coder.decodeDoubleForKey("height")));
}

void LogoView::setUpPanel() {
    const auto bundle = NSBundle::bundleForClass("LogoView");
    NSErrorPtr error;
    // The layout keeps its views alive until the set-up ends; by then the content is our subview.
    const auto nib = NSNib::initWithNibNamed("LogoView", bundle, &error);
    // When loading fails, the panel logs the error and carries on, so the outlets stay expired and
    // the steps below skip what they would fill.
    if (!nib || !nib->instantiateWithOwner(std::dynamic_pointer_cast<LogoView>(shared_from_this()), nullptr, &error)) {
        NSLog("LogoView: " + (error ? error->localizedDescription() : std::string("the layout cannot be loaded")));
    }

    const auto titleField = title.lock();
    const auto versionField = version.lock();
    const auto content = contentView.lock();
    // A single log line covers any missing outlet. test_button is only checked here, never used.
    if (!titleField || !versionField || !content || test_button.expired()) {
        NSLog("LogoView: the layout \"LogoView\" lacks one of the outlets test_button, contentView, title, version");
    }
    if (titleField) titleField->setStringValue(bundle->localizedStringForKey("Qorvi动态水印", std::nullopt, std::nullopt));

    const auto shortVersion = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    if (!shortVersion) NSLog("LogoView: the main bundle has no CFBundleShortVersionString");
    // When the short version is missing, the line still shows, as "版本:" with nothing after the
    // colon.
    if (versionField) versionField->setStringValue(NSLocalizedString("版本", "") + ":" + shortVersion.value_or(""));

    // The outlet is weak, so from here on the panel's subview list is what keeps the content
    // alive.
    if (content) addSubview(content);
}

void LogoView::drawRect(NSRect dirtyRect) {
    NSView::drawRect(dirtyRect);
    // The content is refitted to the drawn rectangle on every draw, not only when the frame
    // changes.
    if (const auto content = contentView.lock()) content->setFrame(dirtyRect);
}

void LogoView::testAction(const NSViewPtr& /*sender*/) { writeLineToStandardOutput("点击"); }

bool LogoView::setOutlet(std::string_view name, const NSViewPtr& view) {
    return connections().setOutlet(*this, name, view);
}

bool LogoView::performAction(std::string_view action, const NSViewPtr& sender) {
    return connections().performAction(*this, action, sender);
}

bool LogoView::hasAction(std::string_view action) const { return connections().hasAction(action); }
