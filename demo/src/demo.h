// The demo application of the main job: drives the simulated boards through
// the system's layers and prints what happens.
#ifndef KVRN_DEMO_H
#define KVRN_DEMO_H

#include <cstdio>

// Opens /dev/kvln, pushes "knqp", binds each name of argv[1..] (a default
// channel when none), shows its handle, asks the driver's open count with a
// command and prints the round trip, then unbinds. 0 when all went well.
int kvrn_demo_run(int argc, char **argv, std::FILE *out);

#endif
