// The service program as a whole under hostile conditions: its command line (--help, options it
// does not know), standard descriptors that are closed when it starts, and a per-user process
// limit that leaves it few threads or none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "ServiceProgramFixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A small session that prints the render's lines for each frame and presses the update check.
const std::string kSmallSession = R"({"width": 64, "height": 48, "frames": 3, "output": "frames",
    "events": [{"frame": 1, "press": 503}]})";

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
class ServiceProgramHost : public ServiceProgramFixture {
protected:
    ServiceProgramHost() : ServiceProgramFixture(/*withOpener=*/false) {}

    ProgramRun run(const RunOptions& options, bool withSanitizerOptions = true) {
        ChildProgram child = service(options.arguments);
        child.arguments.insert(child.arguments.begin(), options.prefix.begin(), options.prefix.end());
        child.passSanitizerOptions = withSanitizerOptions;
        // The leak check at exit needs a thread of its own, which a process limit may refuse.
        if (!withSanitizerOptions) child.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        if (options.closeStandardOutput) child.standardOutput.reset();
        if (options.closeStandardError) child.standardError.reset();
        return ServiceProgramFixture::run(child);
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
