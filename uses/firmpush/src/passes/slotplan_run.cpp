// The time-slot program: started once per class of device with the number
// of bus time slots that class needs, each run waited for in turn.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fp_passes.h"
#include "kvos.h"

namespace {
constexpr const char *kSlotplan = "/usr/kelvarin/bin/slotplan";
}

int write_scts(long count, const char *tool_class, const char *option) {
    char path[512];
    if (!kvrn_path(kSlotplan, path, sizeof path)) {
        Logger("Error executing execv: %s: %s\n", kSlotplan, std::strerror(ENAMETOOLONG));
        std::exit(1);
    }
    char number[24];
    std::snprintf(number, sizeof number, "%ld", count);
    char *argv[] = {const_cast<char *>("slotplan"), number, const_cast<char *>(tool_class), const_cast<char *>(option),
                    nullptr};
    if (DebugEnabled(DBIT(8)))
        Logger("\nCalling %s with %s %s %s %s", path, argv[0], argv[1], argv[2], argv[3]);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        Logger("Error creating child process: %s\n", std::strerror(errno));
        std::exit(1);
    }
    if (child == 0) {
        ::execv(path, argv);
        // Only async-signal-safe calls in the child: the parent's buffers
        // and exit handlers are not run twice.
        const char *text = "Error executing execv: ";
        const char *why = std::strerror(errno);
        (void)!::write(2, text, std::strlen(text));
        (void)!::write(2, path, std::strlen(path));
        (void)!::write(2, ": ", 2);
        (void)!::write(2, why, std::strlen(why));
        (void)!::write(2, "\n", 1);
        ::_exit(1);
    }
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    return 0;
}

int update_scts(const long counts[6]) {
    int result = 0;
    result |= write_scts(counts[1], "busroute", "-d");
    result |= write_scts(counts[2], "busroute", "-v");
    result |= write_scts(counts[0], "busroute", "-r");
    result |= write_scts(counts[3], "busroute", counts[4] == 1 ? "-l" : "-a");
    if (counts[5] == 1)
        result |= write_scts(-1, "xlinkts", "-x");
    return result;
}
