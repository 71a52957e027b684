// portpoke's command lines: reading a line within its buffer, cutting it
// into words with their positions, finding the command, and the caret
// message under the offending character.
#include <cctype>
#include <cstring>

#include "portpoke.h"

namespace portpoke {

namespace {
// The cast matters because isspace is undefined for negative values other than EOF, which a plain
// char may hold.
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

// The buffer needs max + 1 bytes for the closing NUL.
bool read_line(FILE *in, char *buf, size_t max) {
    size_t n = 0;
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        if (n < max)
            buf[n++] = static_cast<char>(c);
    buf[n] = '\0';
    // A last line without a newline is still delivered; an empty line is true as well.
    return !(c == EOF && n == 0);
}

void cmd_error(Session &s, size_t pos, const char *message) {
    std::fprintf(s.out, "%s\n", s.line ? s.line : "");
    std::fprintf(s.out, "%*s^ %s\n", static_cast<int>(pos), "", message);
}

const Command *get_command(Session &s) {
    // Words are cut in the copy, so inpbuf stays whole for the caret message. The word pointers
    // refer to cmdbuf and hold until the next line.
    std::memcpy(s.cmdbuf, s.inpbuf, sizeof s.cmdbuf);
    s.totarg = 0;
    size_t start = 0;
    while (s.cmdbuf[start] && blank(s.cmdbuf[start]))
        ++start;
    s.line = s.inpbuf + start;
    if (!s.cmdbuf[start])
        return nullptr;
    for (size_t i = start; s.cmdbuf[i];) {
        if (blank(s.cmdbuf[i])) {
            s.cmdbuf[i++] = '\0';
            continue;
        }
        if (s.totarg == kWordsMax) {
            cmd_error(s, i - start, "Too Many Arguments");
            return nullptr;
        }
        // For "  d 100" the start is 2, so "d" has position 0 and "100" position 2.
        s.pos[s.totarg] = i - start;
        s.cmdargs[s.totarg++] = s.cmdbuf + i;
        while (s.cmdbuf[i] && !blank(s.cmdbuf[i]))
            ++i;
    }
    const char *word = s.cmdargs[0];
    for (const Command *c = cmdblk; c->name[0]; ++c) {
        // Full names must match in lower case; a single letter matches in either case.
        if (std::strcmp(c->name, word) == 0)
            return c;
        if (word[1] == '\0' && std::toupper(static_cast<unsigned char>(word[0])) == c->letter)
            return c;
    }
    cmd_error(s, 0, "Syntax Error");
    return nullptr;
}

}  // namespace portpoke
