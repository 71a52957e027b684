// D-channel trace of an ISDN board: no trace is captured yet, so frames
// handed over are dropped.
#include "isdn_trace.h"

namespace isdnsim {

void trace_frame(Driver &, Device &, char, const Bytes &) {}

}  // namespace isdnsim
