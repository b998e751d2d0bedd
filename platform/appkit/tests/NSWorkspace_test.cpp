#include "AppKit/NSWorkspace.h"

#include "Foundation/NSLog.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "../../foundation/tests/TemporaryFolder.h"
#include "OpenedRecord.h"

namespace {

// An opener that records its arguments, one a line, in a file beside it.
class RecordingOpener : public ::testing::Test {
protected:
    RecordingOpener() {
        record = folder / "opened";
        const auto script = folder.write("opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record +
                                                       "'; done\nexit 0\n");
        chmod(script.c_str(), 0755);
        setenv("QW_URL_OPENER", script.c_str(), 1);
    }
    ~RecordingOpener() override { unsetenv("QW_URL_OPENER"); }

    std::string opened() const { return fileContents(record); }

    TemporaryFolder folder;
    std::string record;
};

// The processes whose parent is this one, exited ones (zombies) included.
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = fileContents("/proc/" + std::string(entry->d_name) + "/stat");
        // pid (comm) state ppid ...: the command may hold blanks and parentheses, so read after the last ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid()) {
            children.push_back(pid);
        }
    }
    closedir(proc);
    return children;
}

}  // namespace

TEST_F(RecordingOpener, OpensWebURLsAsTheOneArgument) {
    const auto workspace = NSWorkspace::sharedWorkspace();
    const std::string first = "https://example.com/qorviwatermarkplugin\n";
    EXPECT_TRUE(workspace->openURL(*NSURL::URLWithString("https://example.com/qorviwatermarkplugin")));
    // Each opener runs on its own: wait for the first before starting the second, to know the order.
    ASSERT_EQ(waitForFileContents(record, first), first);
    EXPECT_TRUE(workspace->openURL(*NSURL::URLWithString("http://127.0.0.1:8080/a?b=c&d=$(x);e")));
    const std::string both = first + "http://127.0.0.1:8080/a?b=c&d=$(x);e\n";
    EXPECT_EQ(waitForFileContents(record, both), both);
}

TEST_F(RecordingOpener, OtherSchemesAreNeverHandedOn) {
    for (const char* text : {"file:///etc/passwd", "ftp://example.com/", "mailto:a@example.com", "javascript:alert(1)"}) {
        const auto url = NSURL::URLWithString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(NSWorkspace::sharedWorkspace()->openURL(*url)) << text;
    }
    // Had any of them started an opener, it would have written before this one's line.
    const std::string last = "https://example.com/last\n";
    EXPECT_TRUE(NSWorkspace::sharedWorkspace()->openURL(*NSURL::URLWithString("https://example.com/last")));
    EXPECT_EQ(waitForFileContents(record, last), last);
}

// An opener that cannot be started answers false and says why in the log; one that starts
// answers true whatever it later does, as its end is not awaited.
TEST_F(RecordingOpener, TheAnswerTellsWhetherTheOpenerStarted) {
    const std::string notExecutable = folder.write("plain", "#!/bin/sh\nexit 0\n");
    chmod(notExecutable.c_str(), 0644);
    const std::string noProgram = folder.write("garbage", "this is no program\n");
    chmod(noProgram.c_str(), 0755);
    const struct {
        const char* what;
        std::string opener;
        bool started;
    } cases[] = {
        {"a missing path", folder / "no-such-program", false},
        {"a name found nowhere in PATH", "qw-no-such-opener-program", false},
        {"a folder", folder.path().string(), false},
        {"a file without execute permission", notExecutable, false},
        {"a file that is no program", noProgram, false},
        {"a program that fails after starting", "false", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("QW_URL_OPENER", c.opener.c_str(), 1);
        SystemLogSink log;
        EXPECT_EQ(NSWorkspace::sharedWorkspace()->openURL(*NSURL::URLWithString("https://example.com/")), c.started);
        if (c.started) {
            EXPECT_TRUE(log.lines().empty());
        } else {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].rfind("Cannot start " + c.opener + ": ", 0), 0u) << log.lines()[0];
        }
    }
}

// An opener that takes its time: openURL comes back while the opener still waits for the gate,
// which only this test opens, after openURL has returned; then the opener does its work.
TEST(Workspace, ASlowOpenerDoesNotHoldUpTheCaller) {
    TemporaryFolder folder;
    const std::string gate = folder / "gate", marker = folder / "opened";
    // Bounded even if the gate never opens: after about a minute the opener gives up and says so.
    const auto script = folder.write("opener", "#!/bin/sh\ni=0\n"
                                               "while [ ! -e '" + gate + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                               "if [ -e '" + gate + "' ]; then printf '%s\\n' \"$1\" > '" + marker +
                                                   ".partial'; else echo 'gave up' > '" + marker + ".partial'; fi\n"
                                               "mv '" + marker + ".partial' '" + marker + "'\n");
    chmod(script.c_str(), 0755);
    setenv("QW_URL_OPENER", script.c_str(), 1);

    EXPECT_TRUE(NSWorkspace::sharedWorkspace()->openURL(*NSURL::URLWithString("https://example.com/slow")));
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The intermediate process has been reaped and the opener is no child of ours: nothing is
    // left for this process to wait for.
    EXPECT_EQ(childrenOfThisProcess(), std::vector<pid_t>{});

    folder.write("gate", "");
    EXPECT_EQ(waitForFileContents(marker, "https://example.com/slow\n"), "https://example.com/slow\n");
    unsetenv("QW_URL_OPENER");
}
