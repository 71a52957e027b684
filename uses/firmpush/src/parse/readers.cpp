// The value readers that actions call for the token after a keyword: text,
// hexadecimal, decimal and board-id values. A line end in place of a value is
// given back to the state machine, so it still sees the end of the line.
#include <cstdlib>
#include <cstring>

#include "fp_parse.h"
#include "fp_util.h"

namespace {
bool only_of(const char *t, const char *allowed) {
    for (; *t; ++t)
        if (!std::strchr(allowed, *t))
            return false;
    return true;
}

const char *shown(const char *t) { return std::strcmp(t, "\n") == 0 ? "\\n" : t; }
}  // namespace

char *GetStringValueToken() {
    char *t = GetNextToken();
    if (t && std::strcmp(t, "\n") == 0)
        reuse_token();
    return t;
}

int GetHexValueToken(uint32_t *out) {
    char *t = GetStringValueToken();
    if (!t)
        return 1;
    if (t[0] == '\0' || !only_of(t, "0123456789xXabcdefABCDEFhH")) {
        cfg_error_str(0, "Parameter value must be a hexadecimal number", shown(t));
        return -1;
    }
    const char *p = t;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    *out = asc2hex(p);
    return 0;
}

int GetDecimalNumberToken(uint32_t *out) {
    char *t = GetStringValueToken();
    if (!t)
        return 1;
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        *out = asc2hex(t + 2);
        return 0;
    }
    if (t[0] == '\0' || !only_of(t, "0123456789")) {
        cfg_error_str(0, "Parameter value must be a decimal number", shown(t));
        return -1;
    }
    *out = static_cast<uint32_t>(std::strtoul(t, nullptr, 10));
    return 0;
}

int GetBoardIdentToken(uint16_t *out) {
    uint32_t v = 0;
    const int r = GetHexValueToken(&v);
    if (r != 0)
        return r;
    const uint16_t id = UlongToBrdId(v);
    if (id == 0xFFFF) {
        cfg_error_hex(0, "Parameter value too large", v);
        return -1;
    }
    *out = id;
    return 0;
}
