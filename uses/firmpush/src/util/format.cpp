// printf-style formatting into a string, for the report texts of firmpush
// and the prompts and configuration lines of boardplan.
#include <cstdarg>
#include <cstdio>

#include "fp_util.h"

std::string fmt(const char *format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}
