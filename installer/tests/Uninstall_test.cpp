// The uninstall button, run as the user would, with and without an installation.
#include "InstallerRun.h"

namespace qw::installer::test {
namespace {

TEST(Uninstall, WithoutAnInstallationFailsWithTheErrorsDescription) {
    InstallerHome home;
    const RunResult run = home.run("卸载\nOK\n");
    const std::string description = "“Qorvi动态水印” couldn’t be removed because it doesn’t exist.";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, (Lines{"界面", "jjj", "错误 " + description}));
    EXPECT_EQ(run.alerts(), (Lines{"alert 2: 失败"}));
    EXPECT_NE(run.err.find("alert 2: 失败\n" + description + "\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home.home() / "Movies"));
}

TEST(Uninstall, RemovesTheEffectFolderAndKeepsTheFoldersAbove) {
    InstallerHome home;
    ASSERT_EQ(home.run("安装\nOK\n").status, 0);
    ASSERT_TRUE(home.isInstalled());
    const fs::path group = home.effectFolder().parent_path();
    writeFile(group / "other effect", "kept");

    const RunResult run = home.run("卸载\nOK\n");
    EXPECT_EQ(run.out, (Lines{"界面", "jjj", "删除完成"}));
    EXPECT_EQ(run.alerts(), (Lines{"alert 0: 完成"}));
    EXPECT_FALSE(fs::exists(home.effectFolder()));
    EXPECT_EQ(readFile(group / "other effect"), "kept");

    // Emptied of everything of ours, the folders above still stay.
    fs::remove(group / "other effect");
    ASSERT_EQ(home.run("安装\nOK\n").status, 0);
    ASSERT_EQ(home.run("卸载\nOK\n").status, 0);
    for (fs::path folder = group; folder != home.home(); folder = folder.parent_path()) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }

    // Installing again makes only the effect folder.
    const RunResult again = home.run("安装\nOK\n");
    EXPECT_EQ(again.out, (Lines{"界面", "创建路径完成"}));
    EXPECT_TRUE(home.isInstalled());
}

}  // namespace
}  // namespace qw::installer::test
