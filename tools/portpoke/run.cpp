// portpoke's run: the option check, the banner and the prompt loop, which
// ends with quit or at the end of input.
#include <cstring>
#include <memory>

#include "portpoke.h"

namespace portpoke {

void run_line(Session &s) {
    if (const Command *c = get_command(s))
        c->handler(s);
}

int run(Session &s) {
    while (!s.quit && !s.eof) {
        std::memset(s.inpbuf, 0, sizeof s.inpbuf);
        std::fputc('-', s.out);
        std::fflush(s.out);
        if (!read_line(s.in, s.inpbuf, kLineMax))
            break;
        run_line(s);
        std::fflush(s.out);
    }
    return 0;
}

int portpoke_main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "\nUsage: %s [options]\n", argv[0]);
            std::fprintf(stderr, "\tOptions:\n");
            std::fprintf(stderr, "\t\t-?: Display this HELP menu\n");
            return 1;
        }
    std::fprintf(stderr, "\n%s\n%s\n%s\n", "Kelvarin UNIX Generic Port I/O DEBUG Utility", "Version 3.0p1 ",
                 "Unixware 7.x");
    auto s = std::make_unique<Session>();
    return run(*s);
}

}  // namespace portpoke
