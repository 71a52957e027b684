// The acceptance rules the play and record set-ups apply to WAVE files.
#pragma once

#include "vc_core.h"

namespace vcx {

// Checks one entry of a WAVE play chain and positions it on the file's
// samples. The first entry's coding and rate go into *drv. 0, or the EVC_*
// code that refuses the file.
int wave_accept_play(VC_EXTATTR *attr, VC_IOTT *e, bool first, VC_XPB *drv);

// Checks an existing WAVE file against the record's format before a record
// is appended to it, and positions the entry. 0, or the refusing EVC_* code.
int wave_accept_append(VC_EXTATTR *attr, VC_IOTT *e, const VC_XPB *xpb);

}  // namespace vcx
