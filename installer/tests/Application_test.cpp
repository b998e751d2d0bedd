// The application as the user meets it on the console: the window and menu shown, lines that
// pick things, the end of input, the two web pages, and launches that cannot be completed.
#include "InstallerRun.h"
#include "../../platform/appkit/tests/OpenedRecord.h"

#include <regex>

namespace qw::installer::test {
namespace {

const std::string kWindow =
    "window: Qorvi动态水印\n"
    "  Final Cut Pro X 插件语言\n"
    "  popup: 中文 (selected), 英文\n"
    "  版本:1.0\n"
    "  欢迎使用《Qorvi动态水印》安装程序\n"
    "  点击安装按钮，完成安装。插件将在Final Cut Pro和Motion效果面板展示\n"
    "  [安装]\n"
    "  [卸载]\n"
    "menu: [联系我们] [更多产品]\n";

// Lines that pick nothing to do: the window is shown, each line adds only what it shows, the end
// of input ends the run with status 0, and no folder is made.
TEST(InstallerApplication, LinesThatChangeNothingOnlyShowTheWindow) {
    const std::string choices = "; choose one of: \"中文\" \"英文\" \"安装\" \"卸载\" \"联系我们\" \"更多产品\"\n";
    const struct {
        const char* what;
        std::string input;
        std::string shown;  // standard error after the window
    } cases[] = {
        {"no input: the window, then the end", "", ""},
        {"the language popup lists two entries and choosing one changes nothing else", "英文\n中文\n",
         "  popup: 中文, 英文 (selected)\n  popup: 中文 (selected), 英文\n"},
        {"a line that names nothing gets a hint", "下载\n\n",
         "\"下载\" names nothing here" + choices + "\"\" names nothing here" + choices},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerHome home;
        const RunResult run = home.run(c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, (Lines{"界面"}));
        EXPECT_EQ(run.err, kWindow + c.shown);
        EXPECT_FALSE(fs::exists(home.home() / "Movies"));
    }
}

// The menu items open their pages through the workspace's opener, which records them here. The
// openers run on their own, after the installer may have ended, and in any order.
class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        opener = home.root() / "opener";
        writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (home.root() / "opened").string() + "'\n");
        fs::permissions(opener, fs::perms::owner_all);
    }
    void setBaseAddress(const std::string& value) const {
        writeFile(home.config() / "com.qorvi.watermark.installer.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>WebSiteBaseAddress</key><string>" + value + "</string></dict></plist>\n");
    }
    // The pages opened, sorted, once `count` of them were.
    Lines opened(const std::string& input, size_t count) const {
        const RunResult run = home.run(input, kBuiltBundle, {{"QW_URL_OPENER", opener.string()}});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, (Lines{"界面"}));
        return waitForFileLines(home.root() / "opened", count);
    }

    InstallerHome home;
    fs::path opener;
};

TEST_F(Pages, EachMenuItemOpensItsPageBelowTheBaseAddress) {
    EXPECT_EQ(opened("联系我们\n更多产品\n", 2), (Lines{"https://example.com/contact", "https://example.com/shop"}));
}

TEST_F(Pages, TheUsersBaseAddressWinsOverTheBundles) {
    setBaseAddress("https://qorvi.example.org");
    EXPECT_EQ(opened("更多产品\n", 1), (Lines{"https://qorvi.example.org/shop"}));
}

TEST_F(Pages, ABaseAddressThatFormsNoWebAddressOpensNothing) {
    for (const std::string base : {"not an address", "ftp://example.com", "https://"}) {
        setBaseAddress(base);
        EXPECT_EQ(opened("联系我们\n更多产品\n", 0), Lines{}) << base;
    }
}

TEST(InstallerApplication, EveryShownTextIsLookedUpInTheStringTable) {
    InstallerHome home;
    const fs::path bundle = home.copyOfBundle();
    writeFile(bundle / "Contents" / "Resources" / "Localizable.strings",
              "\"安装\" = \"Install\";\n\"版本\" = \"Version\";\n\"英文\" = \"English\";\n\"完成\" = \"Done\";\n");
    const RunResult run = home.run("English\nInstall\nOK\n", bundle);
    EXPECT_EQ(run.out, (Lines{"界面", "创建路径完成"}));
    EXPECT_NE(run.err.find("  [Install]\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("  Version:1.0\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("  popup: 中文, English (selected)\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.alerts(), (Lines{"alert 0: Done"}));
    EXPECT_TRUE(home.isInstalled(bundle));
}

// Each damage to the bundle ends the launch with one line on standard error and status 1.
TEST(InstallerApplication, ALaunchThatCannotBeCompletedEndsWithOneLine) {
    struct Case {
        const char* what;
        const char* file;  // in Contents/, rewritten by the replacement below; removed when `from` is empty
        std::string from, to;
        const char* reported;  // a word the line must hold
    };
    const Case cases[] = {
        {"no storyboard", "Resources/Storyboard.storyboard", "", "", "Storyboard"},
        {"no scene MyVCid", "Resources/Storyboard.storyboard", "\"MyVCid\"", "\"Other\"", "MyVCid"},
        {"a scene of another class", "Resources/Storyboard.storyboard", "\"class\": \"MyVC\"",
         "\"class\": \"NoSuchController\"", "NoSuchController"},
        {"an outlet not connected", "Resources/Storyboard.storyboard", "\"outlet\": \"v_info\"", "\"outlet\": \"x_info\"",
         "x_info"},
        {"an outlet left out", "Resources/Storyboard.storyboard", ", \"outlet\": \"del_bu\"", "", "del_bu"},
        {"no short version", "Info.plist", "<key>CFBundleShortVersionString</key>", "<key>Unused</key>",
         "CFBundleShortVersionString"},
        {"no main interface", "Resources/MainMenu.json", "", "", "MainMenu"},
        {"no window for the delegate", "Resources/MainMenu.json", "\"outlet\": \"window\"", "\"outlet\": \"\"",
         "window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerHome home;
        const fs::path bundle = home.copyOfBundle();
        const fs::path file = bundle / "Contents" / c.file;
        if (c.from.empty()) {
            fs::remove(file);
        } else {
            std::string text = readFile(file);
            const auto at = text.find(c.from);
            ASSERT_NE(at, std::string::npos);
            writeFile(file, text.replace(at, c.from.size(), c.to));
        }
        const RunResult run = home.run("安装\n", bundle);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(std::regex_search(run.err, std::regex("^QorviWatermark: [^\n]+\n$"))) << run.err;
        EXPECT_NE(run.err.find(c.reported), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(home.home() / "Movies"));
    }
}

}  // namespace
}  // namespace qw::installer::test
