// A debug aid: a hex dump of a buffer on standard error, 16 bytes a line
// with their printable characters, and a last line for the rest.
#include <cstdio>

#include "tki_ntk.h"

namespace {

void dump_line(const unsigned char *p, int n) {
    char line[80];
    int col = 0;
    for (int i = 0; i < n; ++i)
        col += std::snprintf(line + col, sizeof line - col, "%02X ", p[i]);
    while (col < 60)
        line[col++] = ' ';
    for (int i = 0; i < n; ++i)
        line[col++] = (p[i] >= 0x30 && p[i] <= 0x7A) ? static_cast<char>(p[i]) : '.';
    line[col] = '\0';
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace

extern "C" void hexdump_stderr(const void *p, int size) {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    if (size < 0 || !b)
        size = 0;
    std::fprintf(stderr, "Hex Dump: %d bytes\n", size);
    int full = size / 16;
    for (int i = 0; i < full; ++i)
        dump_line(b + 16 * i, 16);
    dump_line(b + 16 * full, size % 16);
}
