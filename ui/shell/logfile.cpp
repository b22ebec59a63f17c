// The program's log: standard output and standard error into "qf.log" of the home folder.
#include "ui/shell/logfile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool RedirectToLog(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The lock belongs to the open file, which descriptors 1 and 2 keep after fd is closed.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const bool ok = dup2(fd, 1) == 1 && dup2(fd, 2) == 2;
    ::close(fd);
    return ok;
}
