// The recursive lock (critsect.h). A leave by a thread that does not own the
// lock, or on a free lock, changes nothing.
#include "critsect.h"

#include <cstdio>

extern "C" {

void InitializeCriticalSection(CRITICAL_SECTION *lock) {
    if (lock == nullptr)
        return;
    pthread_mutex_init(&lock->mutex, nullptr);
    pthread_cond_init(&lock->cond, nullptr);
    // Only a placeholder: count 0 marks the lock free, and enter and leave both test count before
    // they trust owner.
    lock->owner = pthread_self();
    lock->count = 0;
}

void EnterCriticalSection(CRITICAL_SECTION *lock) {
    if (lock == nullptr) {
        std::printf("\nBad critical section pointer\n");
        std::fflush(stdout);
        return;
    }
    pthread_mutex_lock(&lock->mutex);
    const pthread_t self = pthread_self();
    // The owner passes straight through. Others recheck after every wake-up, because wake-ups can
    // be spurious or another thread may have taken the lock first.
    while (lock->count != 0 && !pthread_equal(lock->owner, self))
        pthread_cond_wait(&lock->cond, &lock->mutex);
    lock->count++;
    lock->owner = self;
    pthread_mutex_unlock(&lock->mutex);
}

void LeaveCriticalSection(CRITICAL_SECTION *lock) {
    if (lock == nullptr)
        return;
    pthread_mutex_lock(&lock->mutex);
    if (lock->count != 0 && pthread_equal(lock->owner, pthread_self())) {
        // Each enter needs its own leave: after two enters, the first leave takes count from 2 to
        // 1 and wakes nobody.
        if (--lock->count == 0)
            pthread_cond_broadcast(&lock->cond);
    }
    pthread_mutex_unlock(&lock->mutex);
}

void DeleteCriticalSection(CRITICAL_SECTION *lock) {
    if (lock == nullptr)
        return;
    pthread_mutex_destroy(&lock->mutex);
}
}
