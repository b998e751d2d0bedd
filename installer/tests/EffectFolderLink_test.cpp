// A symbolic link where the effect folder belongs (to a folder elsewhere, or dangling): the
// installer never writes or removes anything through it. Install treats it as an installation
// already in place and asks first; "是" replaces the link itself by a real folder, anything else
// leaves it as it is and fails the three copies. Uninstall removes the link, not what it leads to.
// Links above the effect folder are followed.
#include "InstallerRun.h"

namespace qw::installer::test {
namespace {

// Every item under `folder` by its relative path: file contents, "<folder>" or "-> target".
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> items;
    if (!fs::exists(fs::symlink_status(folder))) return items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            items[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            items[name] = "<folder>";
        } else {
            items[name] = readFile(entry.path());
        }
    }
    return items;
}

std::string linkLine(const std::string& file) {
    return "拷贝失败 Error Domain=NSCocoaErrorDomain Code=512 \"“" + file +
           "” couldn’t be copied to “Qorvi动态水印” because that folder is a symbolic link.\"";
}

enum class Target { FolderWithOldFiles, EmptyFolder, Dangling };

// A home whose effect folder is a link to `elsewhere()`, which is made as `target` says.
class LinkedHome : public InstallerHome {
public:
    explicit LinkedHome(Target target) {
        if (target == Target::FolderWithOldFiles) {
            fs::create_directories(elsewhere());
            for (const auto& name : kInstalledFiles) writeFile(elsewhere() / name, "old " + name);
            writeFile(elsewhere() / "notes.txt", "the user's own");
        } else if (target == Target::EmptyFolder) {
            fs::create_directories(elsewhere());
        }
        fs::create_directories(effectFolder().parent_path());
        fs::create_directory_symlink(elsewhere(), effectFolder());
    }
    fs::path elsewhere() const { return root() / "elsewhere" / "Qorvi动态水印"; }
    // Everything outside the home, where the link leads.
    std::map<std::string, std::string> outside() const { return snapshot(root() / "elsewhere"); }
    bool linkIsInPlace() const {
        return fs::is_symlink(fs::symlink_status(effectFolder())) && fs::read_symlink(effectFolder()) == elsewhere();
    }
};

TEST(LinkAtEffectFolder, InstallAsksAndOnlyYesReplacesTheLinkItself) {
    const struct {
        Target target;
        const char* name;
    } targets[] = {
        {Target::FolderWithOldFiles, "a folder holding an older installation"},
        {Target::EmptyFolder, "an empty folder"},
        {Target::Dangling, "nothing (a dangling link)"},
    };
    const struct {
        std::string input;
        bool yes;
    } answers[] = {{"安装\n是\nOK\n", true}, {"安装\n否\nOK\n", false}, {"安装\n", false}};
    for (const auto& target : targets) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(target.name) + ", input " + answer.input);
            const LinkedHome home(target.target);
            const auto before = home.outside();

            const RunResult run = home.run(answer.input);
            if (answer.yes) {
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.out, (Lines{"界面", "执行删除文件", "删除完成", "创建路径完成"}));
                EXPECT_EQ(run.alerts(), (Lines{"alert 0: 发现文件存在", "alert 0: 完成"}));
                EXPECT_FALSE(fs::is_symlink(fs::symlink_status(home.effectFolder())));
                EXPECT_TRUE(home.isInstalled());
                EXPECT_EQ(home.effectFolderEntries(), (Lines{"Qorvi动态水印.moef", "large.png", "small.png"}));
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, (Lines{"界面", linkLine("small.png"), linkLine("large.png"),
                                          linkLine("Qorvi动态水印.moef")}));
                EXPECT_EQ(run.alerts(), (Lines{"alert 0: 发现文件存在", "alert 2: 失败"}));
                EXPECT_NE(run.err.find("alert 2: 失败\n复制模板到FCPX失败\n"), std::string::npos) << run.err;
                EXPECT_TRUE(home.linkIsInPlace());
            }
            // What the link led to is never touched, whatever the answer.
            EXPECT_EQ(home.outside(), before);
        }
    }
}

TEST(LinkAtEffectFolder, UninstallRemovesTheLinkAndNotWhatItLeadsTo) {
    for (const Target target : {Target::FolderWithOldFiles, Target::Dangling}) {
        SCOPED_TRACE(target == Target::Dangling ? "dangling" : "to a folder");
        const LinkedHome home(target);
        const auto before = home.outside();
        const RunResult run = home.run("卸载\nOK\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, (Lines{"界面", "jjj", "删除完成"}));
        EXPECT_EQ(run.alerts(), (Lines{"alert 0: 完成"}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.effectFolder())));
        EXPECT_EQ(home.outside(), before);
    }
}

// A Movies folder on another disk, say: the link above the effect folder is followed, with no
// question, and the installation lands where it leads.
TEST(LinkAboveEffectFolder, IsFollowed) {
    InstallerHome home;
    const fs::path otherDisk = home.root() / "other disk" / "Movies";
    fs::create_directories(otherDisk);
    fs::create_directory_symlink(otherDisk, home.home() / "Movies");

    const RunResult run = home.run("安装\nOK\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, (Lines{"界面", "创建路径完成"}));
    EXPECT_EQ(run.alerts(), (Lines{"alert 0: 完成"}));
    EXPECT_TRUE(fs::is_symlink(home.home() / "Movies"));
    EXPECT_TRUE(home.isInstalled());
    EXPECT_TRUE(fs::is_regular_file(otherDisk / "Motion Templates.localized" / "Effects.localized" / "QorviEffects" /
                                    "Qorvi动态水印" / "Qorvi动态水印.moef"));
}

}  // namespace
}  // namespace qw::installer::test
