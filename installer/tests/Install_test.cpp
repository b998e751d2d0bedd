// The install button, run as the user would: the whole program with a home folder of its own,
// the answers on standard input; checked on disk, in the log lines and in the alerts shown.
#include "InstallerRun.h"

namespace qw::installer::test {
namespace {

// The log line of a copy whose destination already exists.
std::string existsLine(const std::string& file) {
    return "拷贝失败 Error Domain=NSCocoaErrorDomain Code=516 \"“" + file +
           "” couldn’t be copied to “Qorvi动态水印” because an item with the same name already exists.\"";
}

const std::string kQuestion = "alert 0: 发现文件存在";
const std::string kDone = "alert 0: 完成";
const std::string kFailed = "alert 2: 失败";
const std::string kFailedWithText = "alert 2: 失败\n复制模板到FCPX失败\n";

class Install : public ::testing::Test {
protected:
    // Files already in the effect folder, each holding "old <name>".
    void preinstall(const Lines& files) const {
        fs::create_directories(home.effectFolder());
        for (const auto& name : files) writeFile(home.effectFolder() / name, "old " + name);
    }
    bool isOld(const std::string& name) const { return readFile(home.effectFolder() / name) == "old " + name; }

    InstallerHome home;
};

TEST_F(Install, FirstInstallMakesTheFolderChainAndCopiesTheThreeFiles) {
    const RunResult run = home.run("安装\nOK\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, (Lines{"界面", "创建路径完成"}));
    EXPECT_EQ(run.alerts(), (Lines{kDone}));
    EXPECT_TRUE(home.isInstalled());
    EXPECT_EQ(home.effectFolderEntries(), (Lines{"Qorvi动态水印.moef", "large.png", "small.png"}));
}

TEST_F(Install, ReinstallAnsweredYesEmptiesTheFolderAndFillsItAnew) {
    preinstall({"small.png", "large.png", "Qorvi动态水印.moef", "leftover.txt"});
    const RunResult run = home.run("安装\n是\nOK\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, (Lines{"界面", "执行删除文件", "删除完成", "创建路径完成"}));
    EXPECT_EQ(run.alerts(), (Lines{kQuestion, kDone}));
    EXPECT_NE(run.err.find(kQuestion + "\n是否覆盖\n  1. 是\n  2. 否\n"), std::string::npos) << run.err;
    EXPECT_TRUE(home.isInstalled());
    EXPECT_EQ(home.effectFolderEntries(), (Lines{"Qorvi动态水印.moef", "large.png", "small.png"}));
}

// "否", and the end of input at the question (which answers with the last button, "否"),
// leave every existing file as it was.
TEST_F(Install, ReinstallNotAnsweredYesChangesNoFile) {
    for (const std::string input : {"安装\n否\nOK\n", "安装\n"}) {
        SCOPED_TRACE(input);
        preinstall({"small.png", "large.png", "Qorvi动态水印.moef"});
        const RunResult run = home.run(input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out,
                  (Lines{"界面", existsLine("small.png"), existsLine("large.png"), existsLine("Qorvi动态水印.moef")}));
        EXPECT_EQ(run.alerts(), (Lines{kQuestion, kFailed}));
        EXPECT_NE(run.err.find(kFailedWithText), std::string::npos) << run.err;
        for (const auto& name : kInstalledFiles) EXPECT_TRUE(isOld(name)) << name;
    }
}

TEST_F(Install, ThumbnailsWithoutTemplateAskNothingAndCopyTheTemplate) {
    preinstall({"small.png", "large.png"});
    const RunResult run = home.run("安装\nOK\n");
    EXPECT_EQ(run.out, (Lines{"界面", existsLine("small.png"), existsLine("large.png")}));
    EXPECT_EQ(run.alerts(), (Lines{kFailed}));
    EXPECT_TRUE(isOld("small.png"));
    EXPECT_TRUE(isOld("large.png"));
    EXPECT_TRUE(home.holdsCopyOf(kBuiltBundle, "Qorvi动态水印.moef"));
}

TEST_F(Install, TemplateWithoutLargeAsksAndAfterNoCopiesOnlyTheMissingThumbnail) {
    preinstall({"small.png", "Qorvi动态水印.moef"});
    const RunResult run = home.run("安装\n否\nOK\n");
    EXPECT_EQ(run.out, (Lines{"界面", existsLine("small.png"), existsLine("Qorvi动态水印.moef")}));
    EXPECT_EQ(run.alerts(), (Lines{kQuestion, kFailed}));
    EXPECT_TRUE(isOld("small.png"));
    EXPECT_TRUE(isOld("Qorvi动态水印.moef"));
    EXPECT_TRUE(home.holdsCopyOf(kBuiltBundle, "large.png"));
}

TEST_F(Install, AResourceMissingFromTheBundleFailsOnlyItsOwnCopy) {
    const fs::path bundle = home.copyOfBundle();
    fs::remove(bundle / "Contents" / "Resources" / "large.png");
    const RunResult run = home.run("安装\nOK\n", bundle);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, (Lines{"界面", "创建路径完成", "获取文件失败 large"}));
    EXPECT_EQ(run.alerts(), (Lines{kFailed}));
    EXPECT_TRUE(home.holdsCopyOf(bundle, "small.png"));
    EXPECT_TRUE(home.holdsCopyOf(bundle, "Qorvi动态水印.moef"));
    EXPECT_FALSE(fs::exists(home.effectFolder() / "large.png"));
}

// A plain file where the Movies folder should be: the chain cannot be made (permissions would
// not stop a test that runs as root), every copy fails, and nothing else is touched.
TEST_F(Install, AFolderChainThatCannotBeMadeFailsEveryCopy) {
    writeFile(home.home() / "Movies", "not a folder");
    const RunResult run = home.run("安装\nOK\n");
    const auto cannotCopy = [](const std::string& file) {
        return "拷贝失败 Error Domain=NSCocoaErrorDomain Code=512 \"“" + file +
               "” couldn’t be copied to “Qorvi动态水印” because an item on its path is not a folder.\"";
    };
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, (Lines{"界面", "错误 The folder “Qorvi动态水印” couldn’t be created because “Movies” is not a folder.",
                              cannotCopy("small.png"), cannotCopy("large.png"), cannotCopy("Qorvi动态水印.moef")}));
    EXPECT_EQ(run.alerts(), (Lines{kFailed}));
    EXPECT_NE(run.err.find(kFailedWithText), std::string::npos) << run.err;
    EXPECT_EQ(readFile(home.home() / "Movies"), "not a folder");
    Lines entries;
    for (const auto& entry : fs::directory_iterator(home.home())) entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, (Lines{"Movies"}));
}

// An error's description is printed on one line even when a name in it holds a line break.
TEST_F(Install, AnErrorDescriptionStaysOnOneLogLine) {
    const fs::path fileAsHome = home.root() / "plain\nfile";
    writeFile(fileAsHome, "x");
    const RunResult run = home.run("安装\nOK\n", kBuiltBundle, {{"HOME", fileAsHome.string()}});
    ASSERT_EQ(run.out.size(), 5u);
    EXPECT_EQ(run.out[1], "错误 The folder “Qorvi动态水印” couldn’t be created because “plain file” is not a folder.");
    EXPECT_EQ(run.alerts(), (Lines{kFailed}));
    EXPECT_EQ(readFile(fileAsHome), "x");
}

}  // namespace
}  // namespace qw::installer::test
