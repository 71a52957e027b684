// Building the call control's MAKECALL_BLK from the core's generic
// make-call block.
#pragma once

#include "cclib.h"
#include "ucis.h"

namespace ucis {

// Fills *out (every byte not set stays 0xFF, both pointers null) from gen;
// -1 when gen is null, a text does not fit its field, a further parameter
// is refused (906) or the sending-complete element cannot be set. Nothing is
// sent to the line unless the whole block is good.
int prepare_makecall_blk(int dev, const UCGenMakeCallBlk *gen, MAKECALL_BLK *out);

}  // namespace ucis
