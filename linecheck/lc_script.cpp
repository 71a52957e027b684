// The line syntax shared by the information-element, message and DPNSS
// script files. Every number, the sleep time included, is hexadecimal as
// atoh reads it. A line is a run of tokens separated by blanks, tabs and
// commas: its leading fields, then its element bytes; it ends at a line
// end, ';' or '#', and what follows those two is a comment (also where a
// leading field would stand).
#include "lc_script.h"

#include "lc_commands.h"

#include <cstring>

#include "kvbytes.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return is_space(c) || c == ','; }
bool ends_elements(char c) { return c == '\0' || c == '\n' || c == '\r' || c == ';' || c == '#'; }
bool ends_element(char c) { return is_separator(c) || ends_elements(c); }

const char *skip_separators(const char *p) {
    while (is_separator(*p))
        ++p;
    return p;
}

const char *skip_spaces(const char *p) {
    while (is_space(*p))
        ++p;
    return p;
}

}  // namespace

unsigned atoh(const char *text) {
    const char *p = text;
    while (*p == '0' || *p == 'x' || *p == 'X')
        ++p;
    unsigned v = 0;  // wraps on very long numbers, as unsigned arithmetic does
    for (int d; (d = kvrn::hex_digit(static_cast<unsigned char>(*p))) >= 0; ++p)
        v = v * 16 + static_cast<unsigned>(d);
    return v;
}

ScriptLine parse_script_line(const char *line, int nlead) {
    ScriptLine l;
    const char *p = skip_spaces(line);
    if (ends_elements(*p))
        return l;
    l.data = true;
    for (int i = 0; !ends_elements(*p); ++i) {
        const unsigned v = atoh(p);
        if (i < nlead && i < 2)
            l.lead[i] = v;
        else if (l.count < kScriptRoom)
            l.bytes[l.count++] = static_cast<unsigned char>(v & 0xFF);
        while (!ends_element(*p))
            ++p;
        p = skip_separators(p);
    }
    return l;
}

bool script_block(IE_BLK *blk, unsigned length, const ScriptLine &l) {
    std::memset(blk, 0, sizeof *blk);
    if (length > static_cast<unsigned>(l.count) || length > static_cast<unsigned>(kScriptRoom))
        return false;
    blk->length = static_cast<short>(length);
    std::memcpy(blk->data, l.bytes, static_cast<size_t>(l.count));
    blk->data[l.count] = 0;
    return true;
}

long script_sleep_seconds(const char *line) {
    const char *p = skip_spaces(line);
    if (std::strncmp(p, "sleep", 5) != 0)
        return -1;
    return static_cast<long>(atoh(skip_spaces(p + 5)));
}

int set_msg(IE_BLK *blk, const char *line) {
    const ScriptLine l = parse_script_line(line, 0);
    if (!l.data)
        return 0;
    script_block(blk, static_cast<unsigned>(l.count), l);
    return 1;
}
