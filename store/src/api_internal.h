// Inside view of the process's store, for the library's own tests and
// benchmarks: they run many temporary stores in one process.
#pragma once

#include "store.h"

namespace coffer {

// The process's one store.
Store &process_store();
// The process's semaphore id (-1 before the first open).
int process_lock_id();
// Detaches the segments and forgets the open store, as if the process had
// just started; the segments and the semaphore themselves stay.
void forget_process_store();

}  // namespace coffer
