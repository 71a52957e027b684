// A second process for the kvsim tests: opens a channel, claims it for a play
// in the driver, answers "y" (or "n"), waits for a line on its input, gives
// the channel back and closes it.
#include <cstdio>

#include "vcxx_internal.h"

int main(int argc, char **argv) {
    const char *name = argc > 1 ? argv[1] : "vcxxB1C1";
    int ch = vc_open(name, 0);
    unsigned short prev = 0;
    bool ok = ch > 0 && _vc_state(ch, CS_IDLE, CS_PLAY, &prev) == 0 && prev == CS_IDLE;
    std::printf("%c\n", ok ? 'y' : 'n');
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        line[0] = 0;
    if (ch > 0) {
        _vc_setidlestate(ch, CS_IDLE);
        vc_close(ch);
    }
    return ok ? 0 : 1;
}
