// D-channel trace of an ISDN board: while the library has a trace running on
// a board, every frame that crosses the board's D channel is written to the
// board's trace memory as a record ('T' for a frame the board sent, 'R' for
// one it received). The call model hands each frame here as it crosses.
#pragma once

#include "isdn_sim.h"

namespace isdnsim {

// Records the LAPD frame (address, control and the Q.931 message of an
// I-frame) on board's trace when a trace runs there; nothing otherwise.
// dir is 'T' (sent by the board) or 'R' (received by it).
void trace_frame(Driver &drv, Device &board, char dir, const Bytes &lapd_frame);

}  // namespace isdnsim
