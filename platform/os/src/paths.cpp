// Fixed paths under /usr/kelvarin, moved under $KVRN_ROOT when it is set, and
// the process's time scale for every wait and sleep of the system.
#include "kvos.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr char kRoot[] = "/usr/kelvarin";
constexpr size_t kRootLen = sizeof(kRoot) - 1;

bool under_root(const char *path) {
    return std::strncmp(path, kRoot, kRootLen) == 0 && (path[kRootLen] == '\0' || path[kRootLen] == '/');
}
}  // namespace

extern "C" char *kvrn_path(const char *path, char *out, size_t size) {
    if (!path || !out || size == 0)
        return nullptr;
    const char *prefix = under_root(path) ? std::getenv("KVRN_ROOT") : nullptr;
    if (prefix && *prefix == '\0')
        prefix = nullptr;
    size_t plen = prefix ? std::strlen(prefix) : 0;
    size_t len = std::strlen(path);
    if (plen + len + 1 > size)
        return nullptr;
    if (plen)
        std::memcpy(out, prefix, plen);
    std::memcpy(out + plen, path, len + 1);
    return out;
}

extern "C" double kvrn_timescale(void) {
    // Read every time: tests change the variable between cases.
    const char *s = std::getenv("KVRN_TIMESCALE");
    if (!s || !*s)
        return 1.0;
    char *end = nullptr;
    double f = std::strtod(s, &end);
    if (end == s || !(f > 0.0) || f > 1e6)
        return 1.0;
    return f;
}

extern "C" long kvrn_scale_ms(long ms) {
    if (ms <= 0)
        return ms;
    double scaled = static_cast<double>(ms) * kvrn_timescale();
    if (scaled < 1.0)
        return 1;
    if (scaled > 1e12)
        return static_cast<long>(1e12);
    return static_cast<long>(scaled);
}

extern "C" void kvrn_sleep_ms(long ms) {
    long scaled = kvrn_scale_ms(ms);
    if (scaled <= 0)
        return;
    timespec ts{scaled / 1000, (scaled % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}
