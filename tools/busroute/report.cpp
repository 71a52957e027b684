// busroute's reports: the trace switch, a device or file that cannot be
// opened, and the error log every device error is appended to (never
// through a link planted at its name).
#include "busroute.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvfixedfile.h"

namespace busroute {

bool isTraceOn() {
    const char *v = std::getenv("TRACE");
    if (!v)
        return false;
    for (; *v; ++v)
        if (std::isalnum(static_cast<unsigned char>(*v)))
            return true;
    return false;
}

void open_failed(const char *name) {
    const int err = errno;
    char text[100];
    std::snprintf(text, sizeof text, "%s : Failed open in busroute", name);
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(err));
    std::fprintf(stderr, "%s", text);
}

void logerr(Run &run, const char *format, ...) {
    FILE *f = kvrn::fopen_fixed(run.errlog, kvrn::FixedMode::Append);
    if (!f) {
        open_failed(run.errlog);
        throw Exit{1};
    }
    ++run.error;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    std::fclose(f);
}

}  // namespace busroute
