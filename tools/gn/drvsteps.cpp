// The steps the driver programs share (see drvsteps.h).
#include "drvsteps.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <kvos.h>

namespace {
// Loads the master list, checks it against the driver's module count and runs row scripts in a
// child shell. A null path from drv_master_path can go straight to the two list readers, which
// report it and return null. A list that fails the count check is freed; a returned one belongs to
// the caller.
constexpr const char *kShell = "/bin/sh";

// The exit status of sh running path, as system() would give it: the wait
// status, or -1 when the shell could not be started.
int run_shell(const char *path) {
    // Buffered messages go out first, so they precede what the script prints.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::execl(kShell, "sh", path, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait; it is then repeated, so the child's status is still
    // collected.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}
}  // namespace

const char *drv_master_path() {
    static char mfile[kPathSize];
    return kvrn_path(kMasterFile, mfile, sizeof mfile);
}

cf_mentry *drv_read_master(const char *pname, const char *mfile) {
    cf_mentry *list = mfile ? cf_scanmaster(mfile) : nullptr;
    if (!list)
        std::printf("%s: invalid file: %s\n", pname, mfile ? mfile : kMasterFile);
    return list;
}

cf_mentry *drv_read_checked(const char *pname, const char *mfile, int *count) {
    cf_mentry *list = drv_read_master(pname, mfile);
    if (!list)
        return nullptr;
    const int r = cf_cntpms(list, count, 0);
    if (r == 0)
        return list;
    std::printf("%s: ERROR:%d %s: bad PM count.\n", pname, r, mfile);
    std::free(list);
    return nullptr;
}

void drv_run_script(const char *pname, const char *file, const char *suffix) {
    char path[kPathSize];
    const bool fits = cf_filepath(path, file, suffix);
    if (!fits || ::access(path, X_OK) != 0) {
        std::printf("%s: ERROR: cannot access %s. errno = %d\n", pname, path, fits ? errno : ENAMETOOLONG);
        return;
    }
    // A failed exec exits with 127, a wait status of 32512, and so is reported just like the -1 of
    // a failed fork.
    if (run_shell(path) != 0)
        std::printf("%s: ERROR: %s returned failure\n", pname, path);
}
