// Slot access of the working copy shared by the listing, editing and
// scratchpad operations.
#pragma once

#include "tonebank.h"

namespace tonebank {

// Reads working-copy slot n; 2 when n lies outside 0 .. lf_lastindex.
int read_slot(int n, TONESET &ts);
int write_slot(int n, const TONESET &ts);
// Writes ts into slot lf_lastindex + 1, reports the index and counts it.
int append_slot(const TONESET &ts, int *newindex);
// The download no longer matches the tone sets.
void invalidate_download();

}  // namespace tonebank
