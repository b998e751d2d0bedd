/*
 * Tests the panel view built from the service bundle's layout. Each test points the main bundle at
 * a copy of the service bundle in a temporary folder, with a chosen short version and string
 * table. It then builds a LogoView and checks its weak outlets (title, version, test_button,
 * contentView), their texts, the frames and the log output. The version line is the looked-up
 * prefix, a colon and the short version.
 */
#include "LogoView.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/StandardOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ServiceBundleCopy.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The shipped bundle's files, with the short version and string table each test names.
class PanelBundle : public ::testing::Test {
protected:
    // useBundleIn takes any folder, so a loop can give each case a fresh one while single tests
    // use the fixture's folder.
    void useBundle(const std::string& version, const std::string& table) { useBundleIn(folder, version, table); }
    static void useBundleIn(const TemporaryFolder& folder, const std::string& version, const std::string& table) {
        // The bundle is copied first so that the Info.plist and Localizable.strings written next
        // replace the copied files.
        const std::string path = copyServiceBundle(folder);
        folder.write("Service.xpc/Contents/Info.plist",
                     infoPlistXml({{"CFBundleIdentifier", "com.qorvi.watermark.service"},
                                   {"CFBundleShortVersionString", version}}));
        folder.write("Service.xpc/Contents/Resources/Localizable.strings", table);
        NSBundle::setMainBundle(NSBundle::bundleWithPath(path));
    }
    // A destructor body runs before members are destroyed, so the main bundle stops pointing into
    // the folder before the folder goes away.
    ~PanelBundle() override { NSBundle::setMainBundle(nullptr); }

    TemporaryFolder folder;
};

}  // namespace

TEST_F(PanelBundle, ShippedBundleShowsTitleAndVersion) {
    NSBundle::setMainBundle(NSBundle::bundleWithPath(copyServiceBundle(folder)));
    const auto panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
    // With the shipped table the title is the key itself, and the version line is made from short
    // version 1.0.
    EXPECT_EQ(panel->title.lock()->stringValue(), "Qorvi动态水印");
    EXPECT_EQ(panel->version.lock()->stringValue(), "版本:1.0");
}

TEST_F(PanelBundle, TextsWithAndWithoutTableEntries) {
    struct Case {
        std::string version;
        std::string table;
        std::string title;
        std::string versionLine;
    };
    // An empty or comment-only table leaves the keys as the shown text. A table that translates
    // both changes both. A table holding only "版本" changes just the version prefix, giving for
    // example "版本号" + ":" + "2.5".
    const Case cases[] = {
        {"1.2", "", "Qorvi动态水印", "版本:1.2"},
        {"1.0", "/* nothing */", "Qorvi动态水印", "版本:1.0"},
        {"1.2", "\"Qorvi动态水印\" = \"Qorvi Watermark\";\n\"版本\" = \"Version\";", "Qorvi Watermark", "Version:1.2"},
        {"2.5", "\"版本\" = \"版本号\";", "Qorvi动态水印", "版本号:2.5"},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no earlier case's strings or plist carry over.
        TemporaryFolder fresh;
        useBundleIn(fresh, c.version, c.table);
        const auto panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
        ASSERT_FALSE(panel->title.expired());
        EXPECT_EQ(panel->title.lock()->stringValue(), c.title) << c.table;
        EXPECT_EQ(panel->version.lock()->stringValue(), c.versionLine) << c.table;
    }
}

TEST_F(PanelBundle, OutletsConnectedAndContentPutIntoThePanel) {
    useBundle("1.2", "");
    // The weak pointer outlives the panel's scope so that release can be checked after the panel
    // is gone.
    std::weak_ptr<NSView> content;
    {
        const auto panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
        EXPECT_EQ(panel->frame(), NSMakeRect(0, 0, 200, 60));
        ASSERT_FALSE(panel->test_button.expired());
        ASSERT_FALSE(panel->contentView.expired());
        ASSERT_FALSE(panel->title.expired());
        ASSERT_FALSE(panel->version.expired());
        content = panel->contentView;
        // The content view is the panel's only direct subview, and the title and version sit
        // inside it.
        ASSERT_EQ(panel->subviews().size(), 1u);
        EXPECT_EQ(panel->subviews()[0], content.lock());
        EXPECT_EQ(panel->title.lock()->superview(), content.lock());
        EXPECT_EQ(panel->version.lock()->superview(), content.lock());
    }
    // Releasing the panel releases its views.
    EXPECT_TRUE(content.expired());
}

TEST_F(PanelBundle, TestActionPrintsClick) {
    useBundle("1.2", "");
    const auto panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
    // Each click writes one line to both stdout and the output sink: once through the button's
    // performClick and once through a direct testAction call.
    StandardOutputSink sink;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(panel->test_button.lock()->performClick());
    panel->testAction(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "点击\n点击\n");
    EXPECT_THAT(sink.lines(), ElementsAre("点击", "点击"));
}

TEST_F(PanelBundle, DrawRectSetsTheContentFrame) {
    useBundle("1.2", "");
    const auto panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
    // drawRect gives the content view the dirty rect as its frame but leaves the panel's own frame
    // unchanged.
    panel->drawRect(NSMakeRect(5, 6, 100, 30));
    EXPECT_EQ(panel->contentView.lock()->frame(), NSMakeRect(5, 6, 100, 30));
    EXPECT_EQ(panel->frame(), NSMakeRect(0, 0, 200, 60));
}

TEST_F(PanelBundle, ArchiveInitialiserTakesTheFrame) {
    useBundle("1.2", "");
    // The archive initialiser reads the "width" and "height" keys and places the frame at origin
    // 0, 0.
    const auto panel = LogoView::initWithCoder(NSKeyedUnarchiver({{"width", 200.0}, {"height", 60.0}}));
    EXPECT_EQ(panel->frame(), NSMakeRect(0, 0, 200, 60));
    EXPECT_EQ(panel->version.lock()->stringValue(), "版本:1.2");
}

TEST_F(PanelBundle, MissingLayoutOrVersionLeavesAnEmptyPanelAndALogLine) {
    useBundle("1.2", "");
    // Without the layout file the panel ends up with no subviews and no content view, and a log
    // line naming LogoView.
    std::filesystem::remove(folder / "Service.xpc/Contents/Resources/LogoView.json");
    NSBundle::setMainBundle(NSBundle::bundleWithPath(folder / "Service.xpc"));
    SystemLogSink sink;
    const auto panel = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
    EXPECT_TRUE(panel->subviews().empty());
    EXPECT_TRUE(panel->contentView.expired());
    panel->drawRect(NSMakeRect(0, 0, 10, 10));  // nothing to lay out, nothing breaks
    ASSERT_FALSE(sink.lines().empty());
    EXPECT_THAT(sink.lines()[0], HasSubstr("LogoView"));

    // This bundle has only a layout with contentView and version. That yields two log lines, one
    // for the absent outlets and one for the absent short version, and a version text ending at
    // the colon.
    folder.write("Bare.xpc/Contents/Resources/LogoView.json",
                 R"({"views": [{"class": "NSView", "outlet": "contentView",
                     "subviews": [{"class": "NSTextField", "outlet": "version"}]}]})");
    NSBundle::setMainBundle(NSBundle::bundleWithPath(folder / "Bare.xpc"));
    SystemLogSink bare;
    const auto partial = LogoView::initWithFrame(NSMakeRect(0, 0, 200, 60));
    EXPECT_EQ(partial->version.lock()->stringValue(), "版本:");
    EXPECT_EQ(partial->subviews().size(), 1u);
    EXPECT_EQ(bare.lines().size(), 2u);  // the missing outlets, the missing short version
}
