// printf-style formatting into a string.
#include <cstdarg>
#include <cstdio>

#include "bp_format.h"

// Formats into a fixed buffer, so text beyond 511 characters is cut off.
std::string fmt(const char *format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}
