// The main job's ISDN step: ISDN lines opened through the call-control
// library and their B- and D-channel states read from the board.
#ifndef KVRN_ISDN_DEMO_H
#define KVRN_ISDN_DEMO_H

#include <cstdio>
#include <string>
#include <vector>

// Opens each line, prints its B- and D-channel states, and closes it. 0 when
// every open, query and close succeeded.
int kvrn_isdn_demo_run(const std::vector<std::string> &lines, std::FILE *out);

#endif
