#include "AppKit/NSWorkspace.h"

#include "Foundation/NSLog.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

std::shared_ptr<NSWorkspace> NSWorkspace::sharedWorkspace() {
    static const auto instance = std::make_shared<NSWorkspace>();
    return instance;
}

bool NSWorkspace::openURL(const NSURL& url) const {
    if (!url.isWebURL()) return false;
    const char* named = std::getenv("QW_URL_OPENER");
    std::string opener = named && named[0] ? named : "xdg-open";
    std::string argument = url.absoluteString();
    char* argv[] = {opener.data(), argument.data(), nullptr};
    pid_t child = 0;
    // No shell: the URL reaches the opener as one argument, whatever it holds.
    const int spawned = posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ);
    if (spawned != 0) {
        NSLog("Cannot start " + opener + ": " + std::strerror(spawned));
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
