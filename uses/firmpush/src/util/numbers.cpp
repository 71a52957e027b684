// Number parsing of configuration and command-line values, board ids from
// addresses, and the byte dump of the debug displays.
#include <kvbytes.h>
#include "fp_util.h"

#include <cctype>

namespace {
uint32_t last_hex = 0;  // the last value asc2hex produced

const char *skip_blanks(const char *t) {
    while (*t == ' ' || *t == '\t')
        ++t;
    return t;
}

bool has_hex_prefix(const char *t) { return t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

using kvrn::hex_digit;
}  // namespace

// Parsing stops at the first character that is not a hex digit and reports no error, so text
// without digits gives 0. Beyond eight digits only the last eight count: "123456789" gives
// 0x23456789.
uint32_t asc2hex(const char *text) {
    const char *t = skip_blanks(text);
    if (has_hex_prefix(t))
        t += 2;
    uint32_t v = 0;
    for (int d; (d = hex_digit(*t)) >= 0; ++t)
        v = v * 16 + static_cast<uint32_t>(d);
    last_hex = v;
    return v;
}

uint32_t asc2dec(const char *text) {
    const char *t = skip_blanks(text);
    // A prefix switches the base, so "0x1F" gives 31, while a plain leading zero stays decimal and
    // "010" gives 10.
    if (has_hex_prefix(t))
        return asc2hex(t);
    uint32_t v = 0;
    for (; *t >= '0' && *t <= '9'; ++t)
        v = v * 10 + static_cast<uint32_t>(*t - '0');
    return v;
}

uint16_t UlongToBrdId(uint32_t value) {
    if (value < 0x10000)
        return static_cast<uint16_t>(value);
    // Drops the lowest hex digit so that a 20-bit address fits 16 bits: 0xD0000 becomes 0xD000.
    if (value < 0x100000)
        return static_cast<uint16_t>(value >> 4);
    return 0xFFFF;
}

void DumpBytes(const uint8_t *buffer, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        Logger("<%02x>", buffer[i]);
        if ((i + 1) % 16 == 0)
            Logger("\n");
    }
    // A full last row has already ended its line, so only a partial one needs the newline.
    if (count % 16 != 0)
        Logger("\n");
}
