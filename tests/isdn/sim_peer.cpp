// A second process on a kvsim ISDN line: opens the line named on the
// command line, reads its B-channel state and closes it; prints the results.
#include <cstdio>

#include "cclib.h"

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    int ld = -1;
    int open = cc_Open(&ld, argv[1], 0);
    unsigned int state = 99;
    int get = open == 0 ? cc_GetBChanState(ld, &state) : -1;
    int close = open == 0 ? cc_Close(ld) : -1;
    std::printf("open=%d get=%d state=%u close=%d\n", open, get, state, close);
    std::fflush(stdout);
    return open == 0 && get == 0 && close == 0 ? 0 : 1;
}
