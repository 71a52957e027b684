// The demo's output lines, flushed one by one so that they interleave
// plainly with the other steps of the main job.
#include "say.h"

void kvrn_vsay(std::FILE *out, const char *fmt, va_list ap) {
    std::fputs("kvrn_demo: ", out);
    std::vfprintf(out, fmt, ap);
    std::fputc('\n', out);
    std::fflush(out);
}

void kvrn_say(std::FILE *out, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    kvrn_vsay(out, fmt, ap);
    va_end(ap);
}
