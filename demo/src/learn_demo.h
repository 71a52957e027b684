// The main job's tone-learning step: a generated tone on a channel's line
// (kvsim's signal source), learned and described, then classified.
#ifndef KVRN_LEARN_DEMO_H
#define KVRN_LEARN_DEMO_H

#include <cstdio>
#include <string>

// Writes a 480+620 Hz tone of 0.5 s on and 0.5 s off into dir, has kvsim
// put it on the channel's line, learns it and prints its description, then
// plays it again and prints its class. 0 when both requests succeeded.
int kvrn_learn_demo_run(const std::string &channel, const std::string &dir, std::FILE *out);

#endif
