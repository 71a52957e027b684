// The demo application of the main job: drives the simulated boards through
// the system's layers and prints what happens.
#ifndef KVRN_DEMO_H
#define KVRN_DEMO_H

#include <cstdio>
#include <string>
#include <vector>

// Opens /dev/kvln, pushes "knqp", binds each name of argv[1..] (a default
// channel when none), shows its handle, asks the driver's open count with a
// command and prints the round trip, then unbinds. 0 when all went well.
int kvrn_demo_run(int argc, char **argv, std::FILE *out);

// Opens each voice board with vc_open and every channel it names, prints
// their attributes, exercises the first board's first channel (communication
// test, line status, synchronous and asynchronous wink, ring count, a second
// open and a wink on the board that must fail), then closes everything.
// 0 when every step behaved as expected.
int kvrn_voice_demo_run(const std::vector<std::string> &boards, std::FILE *out);

#endif
