// System V side of the store: its location, the two shared-memory segments
// (sysv.cpp) and the semaphore that serialises every operation across
// processes (semaphore.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace coffer {

// Permissions of the location file, the segments and the semaphore: owner
// and group only, so other local users can neither damage nor block the store.
constexpr int kStoreMode = 0660;

// $KVRNCFGPATH followed by "/.smsi", through the fixed-path helper; none when
// the variable is unset or empty.
std::optional<std::string> GetShmLocation();

// The System V key of the location for a key id; -1 (with a message) when
// the location file cannot be created or ftok fails or gives the private key.
int location_key(const std::string &location, int key_id, const char *label);

// Creates or opens the segment of the key id and attaches it; none on failure.
unsigned char *shmopen(const std::string &location, int key_id, size_t size);

// Creates the semaphore (set to 1) or opens the existing one, finishing its
// initialisation when its creator died before setting it; -1 on failure.
int CofferGetLockId(const std::string &location, int key_id);

// Tests only: a call the creator of a semaphore makes between creating it
// and setting it to 1 (null: none). Not exported by the shared library.
void set_semaphore_created_hook(void (*hook)());

// semop -1 / +1 with SEM_UNDO, retried when a signal interrupts; 0 or -1.
int CofferObtainLock(int semid);
int CofferReleaseLock(int semid);

}  // namespace coffer
