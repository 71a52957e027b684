// The main job's channel step: two voice channels joined on the bus.
#ifndef KVRN_CHANNELS_DEMO_H
#define KVRN_CHANNELS_DEMO_H

#include <cstdio>
#include <string>

// Opens channels a and b and joins them through their transmit slots (each
// listens to the other); a tone played on a is detected by b's template; a
// dial on a is collected by b up to its terminating digit; digits put on
// b's line (kvsim's control node) are collected by count; a dial with call
// analysis gives its result; a stop ends a collection of the digits b heard
// since. Prints each step; 0 when every step behaved as expected.
int kvrn_channels_demo_run(const std::string &a, const std::string &b, std::FILE *out);

#endif
