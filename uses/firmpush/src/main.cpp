// firmpush: reads the board configuration, finds, tests and loads the
// boards, and publishes what it found. All of it is in firmpush_core.
#include "fp_run.h"

int main(int argc, char **argv) {
    const int status = FirmpushMain(argc, argv);
    SysClose(status);
    return status;
}
