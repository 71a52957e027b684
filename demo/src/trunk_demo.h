// The main job's trunk step: a T1 board and its time slots opened through
// libtki, signalling bits sent on one span and seen on the span looped to it.
#ifndef KVRN_TRUNK_DEMO_H
#define KVRN_TRUNK_DEMO_H

#include <cstdio>
#include <string>

// Opens the board and every time slot it names, then the same time slots of
// the board looped to it (far); sends the A bit on the odd time slots and
// the A and B bits on the even ones, and prints each slot's bits on both
// sides. 0 when every open and command succeeded and each far slot received
// what its slot sent.
int kvrn_trunk_demo_run(const std::string &board, const std::string &far, std::FILE *out);

#endif
