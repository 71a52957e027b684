// The store's operations over a pair of attached segments and a lock.
// Each operation checks its arguments, that the store is open, takes the
// lock, checks the segments' header words, does its look-ups and work and
// releases the lock; the public Coffer* calls are thin wrappers over these
// with the process's one Store. Nothing here knows System V: the lock is a
// pair of functions, so the same code runs over private memory in the fuzz
// target and in tests.
#pragma once

#include "tree.h"

#include <coffer.h>

#include <cstdint>

namespace coffer {

struct LockOps {
    int (*obtain)(void *ctx) = nullptr;  // 0, or -1 on failure
    int (*release)(void *ctx) = nullptr;
    void *ctx = nullptr;
};

// Per-process state; not shared between processes and not guarded within one.
struct Store {
    bool open = false;
    Segments seg;
    LockOps lock;
    uint32_t root_type = kRootTypeOff;
    uint32_t type_iter = 0;  // next child type to answer (0 = none)
    uint32_t inst_iter = 0;  // next instance candidate (0 = none)
    uint32_t inst_iter_parent = 0;  // parent instance id of the instance iteration
    bool retrieve_all = false;  // iterations also answer disabled instances
    uint32_t last_max_id = 0;  // largest id seen by the last list walk
};

// Under the lock: writes the roots into empty storage, or checks the header
// words of a filled one; marks the store open on success.
CofferReturnCode store_attach(Store &st, const Segments &seg, const LockOps &lock);

CofferReturnCode store_create_type(Store &st, const char *name, uint32_t data_size, const char *parent);
CofferReturnCode store_create_instance(Store &st, const char *type, const void *data, const char *parent_type,
                                       uint32_t parent_id, uint32_t *new_id);
CofferReturnCode store_first_type(Store &st, const char *parent, char *child);
CofferReturnCode store_next_type(Store &st, char *child);
CofferReturnCode store_first_instance(Store &st, const char *type, const char *parent_type, uint32_t parent_id,
                                      uint32_t *id);
CofferReturnCode store_next_instance(Store &st, uint32_t *id);
CofferReturnCode GetSetDataValue(Store &st, const char *type, uint32_t id, uint32_t offset, uint32_t length,
                                 void *buffer, bool set);
CofferReturnCode EnableDisableInstance(Store &st, const char *type, uint32_t id, uint32_t value);

}  // namespace coffer
