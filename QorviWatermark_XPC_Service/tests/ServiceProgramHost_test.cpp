// The service program as a whole under hostile conditions: its command line (--help, options it
// does not know), standard descriptors that are closed when it starts, and a per-user process
// limit that leaves it few threads or none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../../platform/foundation/tests/TemporaryFolder.h"
#include "FxHost/PngImage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kProgram = std::string(QW_SERVICE_BUNDLE) + "/Contents/MacOS/QorviWatermark_XPC_Service";

// A small session that prints the render's lines for each frame and presses the update check.
const std::string kSmallSession = R"({"width": 64, "height": 48, "frames": 3, "output": "frames",
    "events": [{"frame": 1, "press": 503}]})";

struct ProgramRun {
    int status = -1;  // the exit status, 128 + the signal, or -1 when it had to be killed
    std::string out;
    std::string err;
};

struct RunOptions {
    std::vector<std::string> arguments;  // after the program's name
    std::vector<std::string> prefix;     // a program that starts the service (prlimit ...)
    bool closeStandardOutput = false;
    bool closeStandardError = false;
};

// Each run's user is one of its own, so that no other process of the machine counts against
// its per-user process limit (every thread of the user counts).
uid_t userOfItsOwn() { return 210000 + uid_t(getpid() % 50000); }

// A folder with the program's settings (update checks go to a closed local port), in which the
// program runs.
class ServiceProgramHost : public ::testing::Test {
protected:
    TemporaryFolder folder;

    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
        folder.write("config/com.qorvi.watermark.service.plist",
                     infoPlistXml({{"WebSiteBaseAddress", "http://127.0.0.1:9"}}));
    }

    ProgramRun run(const RunOptions& options, bool withSanitizerOptions = true) {
        std::vector<std::string> argv_ = options.prefix;
        argv_.push_back(kProgram);
        argv_.insert(argv_.end(), options.arguments.begin(), options.arguments.end());
        std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (folder / "config"), "PATH=/usr/bin:/bin"};
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const bool sanitizer = entry.rfind("LSAN_OPTIONS=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0 ||
                                   entry.rfind("UBSAN_OPTIONS=", 0) == 0 || entry.rfind("TSAN_OPTIONS=", 0) == 0;
            if ((sanitizer && withSanitizerOptions) || entry.rfind("HOME=", 0) == 0) environment.push_back(entry);
        }
        // The leak check at exit needs a thread of its own, which a process limit may refuse.
        if (!withSanitizerOptions) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<char*> argv, envp;
        for (auto& a : argv_) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = folder / "stdout", err = folder / "stderr";
        fs::remove(out);
        fs::remove(err);
        if (options.closeStandardOutput) {
            posix_spawn_file_actions_addclose(&actions, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (options.closeStandardError) {
            posix_spawn_file_actions_addclose(&actions, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
        pid_t pid = 0;
        ProgramRun result;
        if (posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            result.status = waitBounded(pid);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = fileContents(out);
        result.err = fileContents(err);
        return result;
    }

    // A safety net, not a measure of speed: a program that hangs is killed after two minutes
    // instead of stopping the whole test run.
    static int waitBounded(pid_t pid) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> filesIn(const std::string& relative) const {
        std::vector<std::string> names;
        if (!fs::exists(folder.path() / relative)) return names;
        for (const auto& entry : fs::directory_iterator(folder.path() / relative)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    void playUnderProcessLimits(std::initializer_list<int> limits);

    // Every file in frames/ is a whole PNG frame of 64 x 48; answers how many there are.
    size_t checkFrames() const {
        size_t count = 0;
        for (const auto& name : filesIn("frames")) {
            SCOPED_TRACE(name);
            try {
                const RgbaImage picture = readPng(folder.path() / "frames" / name);
                EXPECT_EQ(picture.width, 64);
                EXPECT_EQ(picture.height, 48);
                ++count;
            } catch (const std::exception& error) {
                ADD_FAILURE() << "not a valid PNG: " << error.what();
            }
        }
        return count;
    }
};

TEST_F(ServiceProgramHost, HelpPrintsTheUsageOnStandardOutputAndSucceeds) {
    const ProgramRun result = run({{"--help"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, StartsWith("usage: " + kProgram + " [session.json]\n"));
    for (const char* part : {"out/frames", "width, height, fps, frames", "pixelFormat", "source", "parameters",
                             "events", "output", "Exit status: 0", "1 a frame failed", "2 the session",
                             "./-name"})
        EXPECT_THAT(result.out, HasSubstr(part));
    EXPECT_TRUE(filesIn("out").empty());
}

TEST_F(ServiceProgramHost, AnUnknownOptionGetsTheUsageOnStandardErrorAndStatusTwo) {
    const ProgramRun help = run({{"--help"}});
    for (const char* option : {"-h", "--version", "-", "--help=1", "-clip.json"}) {
        SCOPED_TRACE(option);
        folder.write("-clip.json", kSmallSession);
        const ProgramRun result = run({{option}});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, help.out);  // the whole usage
        EXPECT_TRUE(filesIn("frames").empty());
    }
}

TEST_F(ServiceProgramHost, ASessionFileWhoseNameStartsWithADashIsNamedWithItsFolder) {
    folder.write("-clip.json", kSmallSession);
    const ProgramRun result = run({{"./-clip.json"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(checkFrames(), 3u);
}

TEST_F(ServiceProgramHost, MoreThanOneArgumentIsAUsageError) {
    folder.write("clip.json", kSmallSession);
    const ProgramRun result = run({{"clip.json", "clip.json"}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "usage: " + kProgram + " [session.json]\n");
    EXPECT_TRUE(filesIn("frames").empty());
}

TEST_F(ServiceProgramHost, WithAStandardDescriptorClosedEveryFrameIsAWholePng) {
    // Standard output closed: the first file opened would otherwise get descriptor 1, and the
    // render's lines for each frame would land inside the frames.
    folder.write("clip.json", R"({"width": 64, "height": 48, "frames": 8, "output": "frames",
        "events": [{"frame": 2, "press": 503}, {"frame": 5, "set": {"600": 5}}]})");
    for (const bool output : {true, false}) {
        SCOPED_TRACE(output ? "standard output closed" : "standard error closed");
        fs::remove_all(folder.path() / "frames");
        RunOptions options{{"clip.json"}};
        options.closeStandardOutput = output;
        options.closeStandardError = !output;
        const ProgramRun result = run(options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(filesIn("frames").size(), 8u);
        EXPECT_EQ(checkFrames(), 8u);
        // The lines went to /dev/null, not into anything of the user's.
        EXPECT_EQ(filesIn("").size(), 4u);  // config, clip.json, frames, and stderr or stdout
    }
}

// Runs the small session as a user of its own under a per-user process limit of each of
// `limits`: the program plays (0) or says that it cannot start a thread (1), and never aborts or
// hangs.
void ServiceProgramHost::playUnderProcessLimits(std::initializer_list<int> limits) {
    folder.write("clip.json", kSmallSession);
    fs::permissions(folder.path(), fs::perms::all);  // the user writes its frames here
    const std::string user = std::to_string(userOfItsOwn());
    for (const int limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        fs::remove_all(folder.path() / "frames");
        RunOptions options{{"clip.json"}};
        options.prefix = {"/usr/bin/prlimit", "--nproc=" + std::to_string(limit), "/usr/bin/setpriv",
                          "--reuid=" + user, "--regid=" + user, "--clear-groups"};
        const ProgramRun result = run(options, false);
        ASSERT_NE(result.status, -1) << "the program hung\n" << result.err;
        if (result.status == 1) {
            EXPECT_THAT(result.err, HasSubstr("cannot start a thread: Resource temporarily unavailable\n"));
            EXPECT_THAT(result.err, ::testing::Not(HasSubstr("set-up failed")));
        } else {
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(checkFrames(), 3u);
            EXPECT_THAT(result.out, HasSubstr("检测更新\n"));
        }
        // No thread at all: the update check of the set-up has none to run on.
        if (limit == 1) EXPECT_EQ(result.status, 1);
        // Room for every thread the program wants: it plays.
        if (limit >= 20) EXPECT_EQ(result.status, 0) << result.err;
    }
}

// 1: the program's own thread only; then room for the update check's worker, the frame writer's
// threads and some or all of the GPU stand-in's workers.
TEST_F(ServiceProgramHost, UnderAProcessLimitItPlaysOrEndsWithStatusOneNeverAbortsOrHangs) {
    if (geteuid() != 0) GTEST_SKIP() << "starting the program as another user needs root";
    playUnderProcessLimits({1, 6, 8, 9, 12, 20, 40});
}

// Limits that leave the text layout (Pango over fontconfig, which starts threads of its own at
// its first use) without a thread.
TEST_F(ServiceProgramHost, UnderATightProcessLimitTheTextLayoutNeverAbortsEither) {
    if (geteuid() != 0) GTEST_SKIP() << "starting the program as another user needs root";
    playUnderProcessLimits({2, 3, 4, 5});
}

}  // namespace
