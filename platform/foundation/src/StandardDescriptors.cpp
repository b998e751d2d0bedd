#include "Foundation/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool reopenClosedStandardDescriptors() {
    bool allOpen = true;
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number: with the lower ones open, that is this one.
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened == descriptor) continue;
        if (opened >= 0) {
            const bool moved = dup2(opened, descriptor) == descriptor;
            close(opened);
            if (moved) continue;
        }
        allOpen = false;
    }
    return allOpen;
}
