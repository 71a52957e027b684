// The semaphore that serialises every operation of the store across
// processes. Lock operations carry SEM_UNDO, so the system gives the lock
// back when a holder dies, and are retried after EINTR (the downloader runs a
// one-second SIGALRM tick).
//
// A new System V semaphore starts at 0, which reads as "locked". The creator
// sets it to 1 with a semop, and a semop is what sets sem_otime: a later
// opener that finds sem_otime still 0 knows the creator has not finished.
// It waits a bounded time and then finishes the initialisation itself, so a
// creator killed between the two steps no longer leaves every later open
// blocked for ever.
#include "sysv.h"

#include "messages.h"

#include <kvos.h>

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace coffer {

namespace {

// How long a later opener waits for the creator: polls of kInitPollMs
// (scaled by KVRN_TIMESCALE), about one second in all.
constexpr int kInitPolls = 100;
constexpr long kInitPollMs = 10;

void (*g_created_hook)() = nullptr;

// semop retried when a signal interrupts; 0, or -1 with errno.
int semop_retry(int semid, sembuf *ops, size_t n) {
    while (::semop(semid, ops, n) == -1) {
        if (errno != EINTR)
            return -1;
    }
    return 0;
}

// 1 when a semop has been done on the semaphore, 0 when not yet, -1 on failure.
int initialised(int semid, const char *label) {
    semid_ds ds{};
    if (::semctl(semid, 0, IPC_STAT, &ds) == -1) {
        sys_printf(label, "semctl() failed", errno);
        return -1;
    }
    return ds.sem_otime != 0 ? 1 : 0;
}

// The creator's step: 0 -> 1 without SEM_UNDO (the value outlives it).
int initialise(int semid, const char *label) {
    sembuf op{};
    op.sem_num = 0;
    op.sem_op = 1;
    op.sem_flg = 0;
    if (semop_retry(semid, &op, 1) == -1) {
        sys_printf(label, "semop() failed", errno);
        return -1;
    }
    return 0;
}

// A later opener's step when the creator never finished: 0 -> 1 only while
// the value is still 0, in one atomic operation, so openers that give up
// waiting at the same time raise it once between them.
int finish_initialisation(int semid, const char *label) {
    sembuf ops[2]{};
    ops[0].sem_num = 0;
    ops[0].sem_op = 0;
    ops[0].sem_flg = IPC_NOWAIT;
    ops[1].sem_num = 0;
    ops[1].sem_op = 1;
    ops[1].sem_flg = 0;
    if (semop_retry(semid, ops, 2) == 0) {
        debug_printf(1, label, "Semaphore left uninitialized by its creator. Initialized");
        return 0;
    }
    if (errno == EAGAIN)
        return 0;  // no longer 0: another opener finished it meanwhile
    sys_printf(label, "semop() failed", errno);
    return -1;
}

// Waits for the creator's semop, then finishes in its place.
int await_initialisation(int semid, const char *label) {
    for (int poll = 0; poll < kInitPolls; ++poll) {
        int ready = initialised(semid, label);
        if (ready != 0)
            return ready == 1 ? 0 : -1;
        kvrn_sleep_ms(kInitPollMs);
    }
    int ready = initialised(semid, label);
    if (ready != 0)
        return ready == 1 ? 0 : -1;
    return finish_initialisation(semid, label);
}

int sem_step(int semid, short delta, const char *label) {
    sembuf op{};
    op.sem_num = 0;
    op.sem_op = delta;
    op.sem_flg = SEM_UNDO;
    if (semop_retry(semid, &op, 1) == -1) {
        sys_printf(label, "semop() failed", errno);
        return -1;
    }
    return 0;
}

}  // namespace

void set_semaphore_created_hook(void (*hook)()) { g_created_hook = hook; }

int CofferGetLockId(const std::string &location, int key_id) {
    const char *label = "CofferGetLockId";
    int key = location_key(location, key_id, label);
    if (key == -1)
        return -1;
    int id = ::semget(key, 1, IPC_CREAT | IPC_EXCL | kStoreMode);
    if (id != -1) {
        if (g_created_hook)
            g_created_hook();
        if (initialise(id, label) == -1)
            return -1;
        debug_printf(2, label, "Semaphore created and initialized");
        return id;
    }
    if (errno != EEXIST) {
        sys_printf(label, "semget() failed", errno);
        return -1;
    }
    id = ::semget(key, 1, 0);
    if (id == -1) {
        sys_printf(label, "semget() failed", errno);
        return -1;
    }
    if (await_initialisation(id, label) == -1)
        return -1;
    debug_printf(2, label, "Semaphore existed. Just opened");
    return id;
}

int CofferObtainLock(int semid) { return sem_step(semid, -1, "CofferObtainLock"); }
int CofferReleaseLock(int semid) { return sem_step(semid, +1, "CofferReleaseLock"); }

}  // namespace coffer
