// Entry points of the frame decoders, called once per record by the record loop.
#pragma once

#include "session.h"

namespace framelens {

// LAPD layer 2 of a frame record ('R'/'T') whose type byte has been read.
void layer_2(Session &s, unsigned type);
// The Q.931 message of the frame whose layer 2 has been read.
void layer_3(Session &s);

// DASS2/DPNSS layer 2 of a frame record ('R'/'T') whose type byte has been
// read, and its layer 3.
void ds2_layer2(Session &s, unsigned type);
void ds2_layer3(Session &s);
// A DASS2/DPNSS debug record ('D') after its type byte.
void ds2_debug_record(Session &s);
// A record type DASS2/DPNSS traces do not have: lists it and stops the run.
[[noreturn]] void ds2_invalid_record(Session &s, unsigned type);

}  // namespace framelens
