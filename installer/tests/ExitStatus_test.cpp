// The exit status at the end of input tells a script whether the last install or uninstall
// failed (it ended with the "失败" alert): 1 then, 0 otherwise. Lines that are no action leave it.
#include "InstallerRun.h"

namespace qw::installer::test {
namespace {

TEST(InstallerExitStatus, TellsWhetherTheLastInstallOrUninstallFailed) {
    const struct {
        const char* what;
        bool installedBefore;  // the three files are in the effect folder before the run
        std::string input;
        int status;
        Lines alerts;  // every alert shown, in order
    } cases[] = {
        {"nothing done", false, "英文\n", 0, {}},
        {"an install", false, "安装\nOK\n", 0, {"alert 0: 完成"}},
        {"an uninstall with nothing installed", false, "卸载\nOK\n", 1, {"alert 2: 失败"}},
        {"an uninstall", true, "卸载\nOK\n", 0, {"alert 0: 完成"}},
        {"a reinstall answered 否", true, "安装\n否\nOK\n", 1, {"alert 0: 发现文件存在", "alert 2: 失败"}},
        {"a reinstall that meets the end of input", true, "安装\n", 1, {"alert 0: 发现文件存在", "alert 2: 失败"}},
        {"a reinstall answered 是", true, "安装\n是\nOK\n", 0, {"alert 0: 发现文件存在", "alert 0: 完成"}},
        {"a failure, then a success", false, "卸载\nOK\n安装\nOK\n", 0, {"alert 2: 失败", "alert 0: 完成"}},
        {"a success, then a failure", true, "卸载\nOK\n卸载\nOK\n", 1, {"alert 0: 完成", "alert 2: 失败"}},
        {"a failure, then lines that are no action", false, "卸载\nOK\n英文\n下载\n", 1, {"alert 2: 失败"}},
        {"a failed reinstall, then one answered 是", true, "安装\n否\nOK\n安装\n是\nOK\n", 0,
         {"alert 0: 发现文件存在", "alert 2: 失败", "alert 0: 发现文件存在", "alert 0: 完成"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerHome home;
        if (c.installedBefore) {
            ASSERT_EQ(home.run("安装\nOK\n").status, 0);
        }
        const RunResult run = home.run(c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.alerts(), c.alerts);
    }
}

// A disk that refuses the files (here a plain file where the Movies folder belongs, as
// permissions do not stop a test run as root) fails the install: status 1.
TEST(InstallerExitStatus, AnInstallThatCannotWriteEndsWithStatusOne) {
    InstallerHome home;
    writeFile(home.home() / "Movies", "not a folder");
    const RunResult run = home.run("安装\nOK\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.alerts(), (Lines{"alert 2: 失败"}));
}

}  // namespace
}  // namespace qw::installer::test
