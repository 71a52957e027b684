// Message printers of the store. Output is flushed at once so that lines of
// several processes (and of forked children) never repeat or interleave
// mid-line more than stdio requires.
#include "messages.h"

#include <cstdio>
#include <cstring>

namespace coffer {

namespace {
int g_level = 0;
}

void set_message_level(int level) { g_level = level; }
int message_level() { return g_level; }

void debug_printf(int min_level, const char *label, const char *text) {
    if (g_level < min_level)
        return;
    std::printf("%s : %s\n", label, text);
    std::fflush(stdout);
}

void sys_printf(const char *label, const char *text, int err) {
    if (g_level < 1)
        return;
    std::printf("%s : %s: %s\n", label, text, std::strerror(err));
    std::fflush(stdout);
}

}  // namespace coffer
