// A second process on a kvsim trunk time slot: opens the slot named on the
// command line, prints the driver's open count and the state it finds, and
// closes it.
#include <cstdio>

#include "kql.h"
#include "tki.h"
#include "tki_ntk.h"

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    int ts = tk_open(argv[1], 0);
    if (ts <= 0) {
        std::printf("open failed\n");
        return 1;
    }
    unsigned int count = 0;
    unsigned short state = 0;
    _ntk_getopencnt(ts, &count);
    _ntk_state(ts, 0xFFFF, 0, &state);  // reads the state word, changes nothing
    std::printf("count=%u state=%u tsmode=%ld idlest=%ld tssgbit=0x%lx\n", count, state, ATTK_TSMODE(ts),
                ATTK_IDLEST(ts), ATTK_TSSGBIT(ts));
    std::fflush(stdout);
    return tk_close(ts) == 0 ? 0 : 1;
}
