// Runs a program as a child of the test, in an environment of the test's choosing, with nothing on
// standard input, and answers how it ended and what it wrote.
//
//   ChildProgram child;
//   child.arguments = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program};
//   child.environment = {"PATH=/usr/bin:/bin"};
//   child.folder = folder.path();
//   child.standardOutput = folder / "stdout";
//   const ChildRun run = runChild(child);
//   EXPECT_EQ(run.status, 0) << run.err;
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TemporaryFolder.h"

extern char** environ;

struct ChildProgram {
    std::vector<std::string> arguments;   // the program (a path, not looked up in PATH) first
    std::vector<std::string> environment;  // "NAME=value" entries; nothing else of the parent's but:
    bool passSanitizerOptions = true;      // the parent's ASAN_, LSAN_, UBSAN_ and TSAN_OPTIONS
    bool passHome = true;                  // the parent's HOME
    std::string folder;                    // the working folder; empty: the parent's
    // Where standard output and standard error go: a file (made or emptied), "/dev/null", or
    // closed when there is none.
    std::optional<std::string> standardOutput = "/dev/null";
    std::optional<std::string> standardError = "/dev/null";
    // A safety net, not a measure of speed: a child that hangs is killed after this long instead
    // of stopping the whole test run.
    std::chrono::milliseconds limit = std::chrono::minutes(2);
};

struct ChildRun {
    int status = -1;  // the exit status, 128 + the signal, or -1 when it could not start or was killed
    std::string out;  // the file standard output went to; empty when it had none
    std::string err;  // likewise for standard error
};

namespace child_program_detail {

inline bool startsWithAny(const std::string& entry, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (entry.rfind(prefix, 0) == 0) return true;
    return false;
}

inline void direct(posix_spawn_file_actions_t& actions, int descriptor, const std::optional<std::string>& file) {
    if (file) {
        posix_spawn_file_actions_addopen(&actions, descriptor, file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        posix_spawn_file_actions_addclose(&actions, descriptor);
    }
}

inline int waitBounded(pid_t pid, std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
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

}  // namespace child_program_detail

inline ChildRun runChild(const ChildProgram& child) {
    using namespace child_program_detail;
    std::vector<std::string> arguments = child.arguments;
    std::vector<std::string> environment = child.environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        const bool sanitizer =
            startsWithAny(entry, {"LSAN_OPTIONS=", "ASAN_OPTIONS=", "UBSAN_OPTIONS=", "TSAN_OPTIONS="});
        if ((sanitizer && child.passSanitizerOptions) || (child.passHome && entry.rfind("HOME=", 0) == 0))
            environment.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    direct(actions, 1, child.standardOutput);
    direct(actions, 2, child.standardError);
    if (!child.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.folder.c_str());
    pid_t pid = 0;
    ChildRun result;
    if (!arguments.empty() && posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data()) == 0)
        result.status = waitBounded(pid, child.limit);
    posix_spawn_file_actions_destroy(&actions);
    if (child.standardOutput) result.out = fileContents(*child.standardOutput);
    if (child.standardError) result.err = fileContents(*child.standardError);
    return result;
}
