// A lock that its owning thread may take again while holding it, built from
// a mutex and a condition variable. The mutex guards owner and count; other
// threads wait on the condition until the count returns to 0.
#pragma once

#include "kvrn_api.h"

#include <pthread.h>

typedef struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    pthread_t owner;
    unsigned int count; /* recursion depth; 0 = free */
} CRITICAL_SECTION;

extern "C" {
KVRN_API_BEGIN
void InitializeCriticalSection(CRITICAL_SECTION *lock);
void EnterCriticalSection(CRITICAL_SECTION *lock);
void LeaveCriticalSection(CRITICAL_SECTION *lock);
void DeleteCriticalSection(CRITICAL_SECTION *lock);
KVRN_API_END
}
