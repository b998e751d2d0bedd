#include "AppKit/NSWorkspace.h"

#include "Foundation/NSLog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// The paths to try for `program`, in PATH order as execvp would; prepared before forking, since
// the forked children may only call async-signal-safe functions (the parent can have threads).
std::vector<std::string> candidatePaths(const std::string& program) {
    if (program.find('/') != std::string::npos) return {program};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    for (size_t start = 0;;) {
        const size_t end = folders.find(':', start);
        std::string candidate = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (candidate.empty()) candidate.push_back('.');  // an empty entry is the working folder
        candidate += '/';
        candidate += program;
        candidates.push_back(std::move(candidate));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return candidates;
}

void writeAll(int fd, const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        at += put;
        size -= static_cast<size_t>(put);
    }
}

// In the opener's process: replaces it by the first candidate that runs; otherwise reports the
// most telling errno (as execvp does: a permission problem outranks a missing file) and ends.
[[noreturn]] void execOpener(const std::vector<const char*>& candidates, char* const argv[], int report) {
    // The calling thread may block signals for its own reasons; the opener starts with none blocked.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int failure = ENOENT;
    for (const char* candidate : candidates) {
        ::execve(candidate, argv, environ);
        if (errno != ENOENT && errno != ENOTDIR) failure = errno;
        if (failure != ENOENT && failure != EACCES) break;
    }
    writeAll(report, &failure, sizeof failure);
    ::_exit(127);
}

}  // namespace

std::shared_ptr<NSWorkspace> NSWorkspace::sharedWorkspace() {
    static const auto instance = std::make_shared<NSWorkspace>();
    return instance;
}

bool NSWorkspace::openURL(const NSURL& url) const {
    if (!url.isWebURL()) return false;
    const char* named = std::getenv("QW_URL_OPENER");
    std::string opener = named && named[0] ? named : "xdg-open";
    std::string argument = url.absoluteString();
    // No shell: the URL reaches the opener as one argument, whatever it holds.
    char* argv[] = {opener.data(), argument.data(), nullptr};
    const std::vector<std::string> paths = candidatePaths(opener);
    std::vector<const char*> candidates;
    for (const auto& path : paths) candidates.push_back(path.c_str());

    const auto cannotStart = [&](int error) {
        NSLog("Cannot start " + opener + ": " + std::strerror(error));
        return false;
    };
    // The opener tells through this pipe why it could not start; a successful exec closes the
    // writing end unseen (close-on-exec), which the reader sees as the end of the pipe.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return cannotStart(errno);

    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child == 0) execOpener(candidates, argv, report[1]);
        if (child < 0) {
            const int failure = errno;
            writeAll(report[1], &failure, sizeof failure);
        }
        // Ending now hands the opener to the system's reaper: this process never waits for it.
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (intermediate < 0) {
        ::close(report[0]);
        return cannotStart(forkError);
    }
    while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Ends as soon as the opener's exec has succeeded or failed, not when the opener ends.
    int failure = 0;
    size_t got = 0;
    while (got < sizeof failure) {
        const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(report[0]);
    if (got == sizeof failure) return cannotStart(failure);
    return true;
}
