// What the MFC R2 files share: the signal tables by tone id and the id
// ranges of the selected signal set.
#pragma once

#include "vcxx_chan.h"

namespace vcx::r2 {

constexpr int kFirstId = 101;  // forward signal n is tone id 100 + n
constexpr int kBackwardBase = 115;  // backward template of signal n is id 115 + n
constexpr int kLastBackward = kBackwardBase + R2_NSIG;

// r2_protocol names a signal set (1 or 2).
bool protocol_ok();
// The last forward id of the selected set (115, or 117 with socsig).
int last_forward();
// The row of forward signal id (100 + n) in fsig or socsig; null outside the set.
const R2_SIGFREQ *forward_row(int id);
// The row of backward signal id (100 + n) in bsig or, under protocol 2, socsig.
const R2_SIGFREQ *backward_row(int id);

}  // namespace vcx::r2
