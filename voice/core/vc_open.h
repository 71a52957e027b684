// Shared between the open, bind and close files of the device table.
#pragma once

#include <mutex>

#include "vc_core.h"

namespace vcx {
std::mutex &open_mutex();
void load_qn5_from_open();
// Loads the second-generation libraries once per flag (see qn5load.cpp).
void load_qn5(bool &tried);
// Chooses the process's transfer-buffer set (set 2 unless one was chosen);
// 0, or -1 with errno ENOMEM when the shared buffer cannot be allocated.
int ensure_xferbufs();
// Sends the unbind of a handle without awaiting its reply.
void unbind_nowait(unsigned handle);
// Detaches and frees the records of a bound entry (under the table lock, so
// the retriever is never inside a handler that uses them).
void release_entry(unsigned handle);
// Taken shared by the retriever for one message, exclusive to clear an entry.
void table_lock_shared();
void table_unlock_shared();
}  // namespace vcx
