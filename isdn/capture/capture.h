// The D-channel trace of a line's board interface: the board's reports of a
// block ready in its memory, read out and appended to the trace file.
#pragma once

#include "isdn.h"

namespace isdn {

// An ISDN_TRCINFO report of dev: header byte 2 non-zero marks the last
// block; data bytes 1-2 the block length, 3-4 its offset in board memory.
void trace_report(int dev, const In &m);

}  // namespace isdn
