// Per-operation counts of the round-trip benchmarks, which the machine's
// load does not change: the client process's context switches (getrusage,
// every thread), the wake-ups of each of its threads and of the driver
// process (voluntary switches in /proc/.../status: a thread that slept and
// was woken). System calls are counted apart with `strace -f -c` (see
// scripts/bench.sh): counting them here would need privileges perf lacks.
// Header only.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kvbench {

// Voluntary context switches of one task or process from its status file.
inline long voluntary_switches(const std::string &status_path) {
    long v = 0;
    if (FILE *f = std::fopen(status_path.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
                v = std::atol(line + 24);
        std::fclose(f);
    }
    return v;
}

struct Snapshot {
    long csw = 0;  // context switches of this process, voluntary and not
    long main_wakes = 0;  // voluntary switches of the main thread
    long other_wakes = 0;  // of this process's other threads (the runtime thread)
    long peer_wakes = 0;  // of the driver process
};

inline Snapshot snapshot(pid_t peer = -1) {
    Snapshot s;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    s.csw = ru.ru_nvcsw + ru.ru_nivcsw;
    std::string me = std::to_string(getpid());
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            long v = voluntary_switches(std::string("/proc/self/task/") + e->d_name + "/status");
            (me == e->d_name ? s.main_wakes : s.other_wakes) += v;
        }
        closedir(d);
    }
    if (peer > 0)
        s.peer_wakes = voluntary_switches("/proc/" + std::to_string(peer) + "/status");
    return s;
}

// Prints the counts of `ops` operations between a and b under a label.
inline void print_counts(const char *label, const Snapshot &a, const Snapshot &b, long ops) {
    double n = ops > 0 ? static_cast<double>(ops) : 1.0;
    std::printf("counts %-22s context switches %.2f  wake-ups: caller %.2f runtime thread %.2f driver %.2f (per op)\n",
                label, static_cast<double>(b.csw - a.csw) / n, static_cast<double>(b.main_wakes - a.main_wakes) / n,
                static_cast<double>(b.other_wakes - a.other_wakes) / n,
                static_cast<double>(b.peer_wakes - a.peer_wakes) / n);
}

}  // namespace kvbench
