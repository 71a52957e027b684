// portpoke: a line-oriented debugger of board memory and I/O ports over the
// port and memory driver library. The program's code; main.cpp only calls
// portpoke_main, which reads standard input, and the tests and the fuzz
// target drive a Session over streams of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace portpoke {

inline constexpr size_t kLineMax = 127;  // characters of a command line
inline constexpr size_t kReplyMax = 87;  // characters of an enter reply
inline constexpr size_t kWordsMax = 15;  // words of a line, the command's included
inline constexpr size_t kMemBuf = 65536;

// One program run: its streams, the line being worked on and the addresses
// last used.
struct Session {
    FILE *in = stdin;
    FILE *out = stdout;
    char inpbuf[kLineMax + 1] = {};
    char cmdbuf[kLineMax + 1] = {};
    const char *line = nullptr;  // the line without its leading white space
    const char *cmdargs[kWordsMax] = {};
    size_t pos[kWordsMax] = {};  // each word's position from the command word
    size_t totarg = 0;
    uint8_t membuf[kMemBuf] = {};
    uint32_t current_address = 0, current_address1 = 0, current_address2 = 0;
    bool quit = false;
    bool eof = false;
};

using Handler = void (*)(Session &);
struct Command {
    const char *name;
    char letter;
    Handler handler;
};
// The command table, ended by a row with an empty name.
extern const Command cmdblk[];
// The help lines, ended by an empty string.
extern const char *const helpscrn[];

// Reads one line of at most max characters into buf (the rest of a longer
// line is dropped); false at the end of input.
bool read_line(FILE *in, char *buf, size_t max);
// Cuts s.inpbuf into words and finds its command; nullptr when there is
// none (an empty line, or an error already shown).
const Command *get_command(Session &s);
// Shows the line and a caret at pos with the message.
void cmd_error(Session &s, size_t pos, const char *message);

// Runs one command line (as read into s.inpbuf).
void run_line(Session &s);
// The prompt loop until quit or the end of input; the exit status (0).
int run(Session &s);
int portpoke_main(int argc, char **argv);

}  // namespace portpoke
