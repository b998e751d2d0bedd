#include "Foundation/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// In a child, closes the descriptors of `closed` (a bit per descriptor), reopens them and then
// opens a file: the file must get a number above 2, and every standard descriptor must be
// /dev/null or what it was. Answers the child's status: 0 when all held.
int closedThenReopened(unsigned closed) {
    const pid_t child = fork();
    if (child == 0) {
        struct stat null {};
        if (stat("/dev/null", &null) != 0) _exit(10);
        for (int fd = 0; fd <= 2; ++fd)
            if (closed & (1u << fd)) close(fd);
        if (!reopenClosedStandardDescriptors()) _exit(11);
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat seen {};
            if (fstat(fd, &seen) != 0) _exit(12);
            if ((closed & (1u << fd)) && (seen.st_rdev != null.st_rdev || !S_ISCHR(seen.st_mode))) _exit(13);
            const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
            if ((closed & (1u << fd)) && mode != (fd == 0 ? O_RDONLY : O_WRONLY)) _exit(14);
        }
        const int file = open("/proc/self/cmdline", O_RDONLY);
        _exit(file > 2 ? 0 : 15);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Every combination of closed standard descriptors: none of them is left for a file to take.
TEST(StandardDescriptors, ClosedOnesAreReopenedOnDevNullAndNoFileTakesTheirNumbers) {
    for (unsigned closed = 0; closed < 8; ++closed) EXPECT_EQ(closedThenReopened(closed), 0) << "closed mask " << closed;
}
