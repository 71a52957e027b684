// The System V objects of a store location, seen from outside the library:
// whether its keys are taken, and their removal. Used by the store's tests
// and its benchmark.
#pragma once

#include <cerrno>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

namespace coffer_test {

inline bool key_in_use(key_t key) {
    return key == IPC_PRIVATE || shmget(key, 0, 0) != -1 || errno != ENOENT || semget(key, 0, 0) != -1 ||
        errno != ENOENT;
}

// Removes the segments and the semaphore named by the location's keys.
inline void remove_ipc(const std::string &location) {
    for (int id = 0; id <= 2; ++id) {
        key_t key = ftok(location.c_str(), id);
        if (key == -1 || key == IPC_PRIVATE)
            continue;
        if (id == 0) {
            int sem = semget(key, 0, 0);
            if (sem != -1)
                semctl(sem, 0, IPC_RMID);
        } else {
            int shm = shmget(key, 0, 0);
            if (shm != -1)
                shmctl(shm, IPC_RMID, nullptr);
        }
    }
}

}  // namespace coffer_test
