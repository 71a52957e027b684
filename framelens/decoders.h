// Entry points of the frame decoders, called once per record by the record loop.
#pragma once

#include "session.h"

namespace framelens {

// LAPD layer 2 of one record ('R'/'T'), or only the recognition of 'D'/'P'.
void layer_2(Session &s);
// The Q.931 message of the frame whose layer 2 has been read.
void layer_3(Session &s);

// DASS2/DPNSS layer 2 of one record (debug records included); throws RunStop
// on a record type it does not know.
void ds2_layer2(Session &s);
void ds2_layer3(Session &s);

} // namespace framelens
