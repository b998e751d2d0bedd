// The controller in-process, made from the bundle's storyboard: what its view shows after
// loading, the language popup's entries and tags, and where the effect folder lies.
#include "MyVC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "AppKit/NSException.h"
#include "AppKit/NSStoryboard.h"
#include "Foundation/StandardOutput.h"

namespace {

namespace fs = std::filesystem;

class Controller : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        NSBundle::setMainBundle(NSBundle::bundleWithPath(QW_INSTALLER_BUNDLE));
        ::setenv("HOME", "/home/qorvi-user", 1);
    }

    std::shared_ptr<MyVC> fromStoryboard() const {
        const auto storyboard = NSStoryboard::storyboardWithName("Storyboard", NSBundle::mainBundle());
        if (!storyboard) return nullptr;
        return std::dynamic_pointer_cast<MyVC>(storyboard->instantiateControllerWithIdentifier("MyVCid"));
    }
};

TEST_F(Controller, HoldsItsFixedMembersAndTheEffectFolderBelowTheHome) {
    const auto controller = fromStoryboard();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->localname, "Qorvi动态水印");
    EXPECT_EQ(controller->fileNema, "Qorvi动态水印");
    EXPECT_EQ(controller->fileNema_Extension, "moef");
    EXPECT_EQ(controller->small + "." + controller->small_Extension, "small.png");
    EXPECT_EQ(controller->large + "." + controller->large_Extension, "large.png");
    EXPECT_EQ(controller->supportedLanguages, (std::vector<std::string>{"中文", "英文"}));
    EXPECT_EQ(controller->_out_path,
              fs::path("/home/qorvi-user/Movies/Motion Templates.localized/Effects.localized/QorviEffects/Qorvi动态水印"));
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_TRUE(controller->v_info.expired());
}

TEST_F(Controller, LoadingTheViewFillsTheTextsAndThePopup) {
    const auto controller = fromStoryboard();
    ASSERT_NE(controller, nullptr);
    StandardOutputSink out;
    const auto view = controller->view();
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"界面"}));
    EXPECT_EQ(controller->language_text.lock()->stringValue(), "Final Cut Pro X 插件语言");
    EXPECT_EQ(controller->v_info.lock()->stringValue(), "版本:1.0");
    EXPECT_EQ(controller->wocomee.lock()->stringValue(), "欢迎使用《Qorvi动态水印》安装程序");
    EXPECT_EQ(controller->info_wocome.lock()->stringValue(),
              "点击安装按钮，完成安装。插件将在Final Cut Pro和Motion效果面板展示");
    EXPECT_EQ(controller->install_bu.lock()->title(), "安装");
    EXPECT_EQ(controller->del_bu.lock()->title(), "卸载");

    const auto popup = controller->language_popup.lock();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->itemTitles(), (std::vector<std::string>{"中文", "英文"}));
    EXPECT_EQ(popup->itemAtIndex(0)->tag(), 0);
    EXPECT_EQ(popup->itemAtIndex(1)->tag(), 1);
    EXPECT_EQ(popup->indexOfSelectedItem(), 0);

    // Choosing a language is read and kept nowhere: nothing shown changes, nothing is logged.
    EXPECT_TRUE(popup->chooseItemWithTitle("英文"));
    EXPECT_EQ(popup->selectedItem()->tag(), 1);
    EXPECT_EQ(controller->v_info.lock()->stringValue(), "版本:1.0");
    EXPECT_EQ(out.lines().size(), 1u);
}

TEST_F(Controller, TheViewsBelongToTheHierarchyNotToTheController) {
    const auto controller = fromStoryboard();
    ASSERT_NE(controller, nullptr);
    auto view = controller->view();
    ASSERT_FALSE(controller->install_bu.expired());
    // The outlets are weak: they live as long as the view tree that holds them.
    for (const auto& subview : std::vector<NSViewPtr>(view->subviews())) subview->removeFromSuperview();
    EXPECT_TRUE(controller->install_bu.expired());
    EXPECT_TRUE(controller->language_popup.expired());
}

TEST_F(Controller, AViewWithoutTheOutletsRefusesToLoad) {
    // Made in code without a layout, the controller gets an empty view and none of its outlets.
    const auto controller = std::make_shared<MyVC>(std::nullopt, NSBundle::mainBundle());
    StandardOutputSink out;
    EXPECT_THROW(controller->view(), NSInternalInconsistencyException);
    EXPECT_TRUE(out.lines().empty());
}

}  // namespace
