// Shared by the transfer-table files: how a chain is walked and which user
// I/O functions serve an entry.
#pragma once

#include "vc_core.h"

namespace vcx {

// The entry after e in its chain without changing anything, or null when e
// ends it (code 4, or any code but 0, 1 and 2).
const VC_IOTT *chain_next(const VC_IOTT *e);

// Moves the device to the entry after dv_curr_iotp: its io_prevp is set, it
// becomes dv_curr_iotp and is copied into dv_iott. False when the chain is
// exhausted. With rewrite, an entry of an unknown chaining code (3, 5, 6, 7)
// is marked as the last one in the application's table.
bool walk_on(VC_DEVSTRUCT *devp, bool rewrite);

// The I/O functions of one pump call: the device's own when its u_seek is
// set, else the process-wide ones.
const VC_UIO &pump_uio(const VC_DEVSTRUCT *devp);

// A memory entry whose length runs to the end of the file has no end in its
// buffer: such a chain cannot be transferred.
bool unbounded_memory(const VC_IOTT *e);
bool chain_has_unbounded_memory(const VC_IOTT *first);

inline bool is_memory(const VC_IOTT &e) { return (e.io_type & IO_MEM) || e.io_fhandle == -1; }

}  // namespace vcx
