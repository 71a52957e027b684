// The main job's step after firmpush's download: the records firmpush
// published in the shared store ($KVRNCFGPATH/.smsi), read back through
// libcoffer, and the store location's System V objects, which the main job
// claims before the run and removes at its end.
#ifndef KVRN_DEMO_STORE_DEMO_H
#define KVRN_DEMO_STORE_DEMO_H

#include <cstdio>

// Prints every "Family" instance under the store's root and the "Board"
// instances under each, a few lines per board. 0 when the store opened and
// holds the downloader's family with at least one board.
int kvrn_store_demo_run(std::FILE *out);

// The location file (created when missing) and whether the System V keys it
// names are unused, so a store of its own can live there: 0 free, 1 taken or
// no location.
int kvrn_store_claim(std::FILE *out);

// Removes the semaphore and both segments of the location's keys and names
// the keys (semaphore, types, instances); 0 when the location is known.
int kvrn_store_remove(std::FILE *out);

#endif
