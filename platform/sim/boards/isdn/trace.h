// D-channel trace of an ISDN board: while the library has a trace running on
// a board, every frame that crosses the board's D channel is written to the
// board's trace memory as a record ('T' for a frame the board sent, 'R' for
// one it received). The call model hands each frame here as it crosses.
//
// The trace memory "sram" is a ring of kTraceMemory bytes holding the trace
// stream: the protocol code, the tick resolution, then a time-stamp record
// ('P') and the frame's record for each frame. The board tells the device
// that started the trace of each block written (ISDN_TRCINFO, 238: length and
// offset, at most 8192 bytes, never across the ring's end); the block after
// the stop carries the last mark. The generic driver node d_gn_cnfg reads
// the memory (command 10).
//
// Catalogue attributes read here (board): proto=N (the protocol code;
// default 2, or 133 on a basic-rate board), ticks=N (tick resolution,
// default 2: one tick is 10 ms).
#pragma once

#include "isdn/sim.h"

namespace isdnsim {

// Records the LAPD frame (address, control and the Q.931 message of an
// I-frame) on board's trace when a trace runs there; nothing otherwise.
// dir is 'T' (sent by the board) or 'R' (received by it).
void trace_frame(Driver &drv, Device &board, char dir, const Bytes &lapd_frame);

inline constexpr size_t kTraceMemory = 65536;

// The trace switch command (ISDN code 239, header byte 2: 1 on, 0 off) sent
// to dev or its board; no answer.
void trace_command(Driver &drv, Device &dev, const Msg &m);

}  // namespace isdnsim
