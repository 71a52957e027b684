// The exported Coffer* calls over the process's one store. The store opens
// once per process and stays attached until the process ends;
// CofferCloseStorage changes nothing.
#include "api_internal.h"
#include "messages.h"
#include "sysv.h"

#include <coffer.h>

#include <cstring>
#include <sys/shm.h>

namespace {

// Set open only by a successful store_attach. It also holds the iterators and the retrieve-all
// switch, so these belong to the process and not to the shared segments.
coffer::Store g_store;
// Its address is the lock context kept in g_store, so it has to live as long as the store does; -1
// means no semaphore.
int g_semid = -1;

const char kVersion[] = "libcoffer.so version 1.0.0";

// ctx points at g_semid, so the id is read afresh at each lock call and not fixed when the LockOps
// is built.
int obtain(void *ctx) { return coffer::CofferObtainLock(*static_cast<int *>(ctx)); }
int release(void *ctx) { return coffer::CofferReleaseLock(*static_cast<int *>(ctx)); }

// Clears all COFFER_NAME_SIZE bytes of name, so the caller's buffer must be that large. The copy
// leaves out the literal's terminator, which the cleared bytes supply.
void answer_root(char *name, uint32_t *id) {
    std::memset(name, 0, COFFER_NAME_SIZE);
    std::memcpy(name, COFFER_ROOT_TYPE_NAME, sizeof(COFFER_ROOT_TYPE_NAME) - 1);
    *id = COFFER_ROOT_INSTANCE_ID;
}

// Accepts null, so a store whose segment pointers were never filled in can be passed through.
void detach(unsigned char *addr) {
    if (addr)
        ::shmdt(addr);
}

}  // namespace

namespace coffer {

Store &process_store() { return g_store; }
int process_lock_id() { return g_semid; }

// Detaching comes before the reset, because Store{} overwrites the addresses that shmdt needs. The
// reset also drops both iterators and returns the retrieve-all switch to its default.
void forget_process_store() {
    if (g_store.open) {
        detach(g_store.seg.types);
        detach(g_store.seg.insts);
    }
    g_store = Store{};
    g_semid = -1;
}

}  // namespace coffer

namespace {

// Gathers the location, both segments and the semaphore into locals, and hands them to
// store_attach last. Each failure detaches what was attached so far and leaves g_store closed, so
// a later call starts again from the beginning. The caller's outputs are written only on success.
CofferReturnCode open_storage(const char *label, char *root_type_name, uint32_t *root_instance_id) {
    using namespace coffer;
    if (!root_type_name || !root_instance_id) {
        debug_printf(1, label, "Invalid input parameter(s)");
        return COFFER_ERR_PARAM;
    }
    // A repeated open just answers the root again; it attaches nothing and leaves running
    // iterations where they are.
    if (g_store.open) {
        answer_root(root_type_name, root_instance_id);
        return COFFER_OK;
    }
    std::optional<std::string> location = GetShmLocation();
    if (!location) {
        debug_printf(1, label, "Failed to get shared memory location");
        return COFFER_ERR_NO_LOCATION;
    }
    Segments seg;
    seg.types = shmopen(*location, COFFER_TYPES_KEY_ID, COFFER_TYPES_SEGMENT_SIZE);
    if (!seg.types) {
        debug_printf(1, label, "shmopen() failed for types");
        return COFFER_ERR_SYSTEM;
    }
    seg.types_size = COFFER_TYPES_SEGMENT_SIZE;
    seg.insts = shmopen(*location, COFFER_INSTANCES_KEY_ID, COFFER_INSTANCES_SEGMENT_SIZE);
    if (!seg.insts) {
        // The types segment is already attached at this point and nothing else remembers its
        // address.
        detach(seg.types);
        debug_printf(1, label, "shmopen() failed for instances");
        return COFFER_ERR_SYSTEM;
    }
    seg.insts_size = COFFER_INSTANCES_SEGMENT_SIZE;
    int semid = CofferGetLockId(*location, COFFER_LOCK_KEY_ID);
    if (semid == -1) {
        detach(seg.types);
        detach(seg.insts);
        debug_printf(1, label, "CofferGetLockId() failed");
        return COFFER_ERR_SYSTEM;
    }
    // Has to be set before store_attach, which takes the lock through &g_semid while it checks or
    // creates the roots.
    g_semid = semid;
    LockOps lock{obtain, release, &g_semid};
    CofferReturnCode rc = store_attach(g_store, seg, lock);
    // store_attach changes g_store only when it succeeds, so undoing the local segments and the id
    // is enough here.
    if (rc != COFFER_OK) {
        detach(seg.types);
        detach(seg.insts);
        g_semid = -1;
        return rc;
    }
    answer_root(root_type_name, root_instance_id);
    return COFFER_OK;
}

}  // namespace

extern "C" CofferReturnCode CofferOpenStorage(char *root_type_name, uint32_t *root_instance_id) {
    const char *label = "CofferOpenStorage";
    coffer::debug_printf(2, label, "In");
    // The result is kept in a variable so that "Out" is printed after whichever return
    // open_storage takes.
    CofferReturnCode rc = open_storage(label, root_type_name, root_instance_id);
    coffer::debug_printf(2, label, "Out");
    return rc;
}

// Since nothing is detached, calls made after a close still work, and another open takes the short
// path for an open store.
extern "C" CofferReturnCode CofferCloseStorage(void) { return COFFER_OK; }

extern "C" CofferReturnCode CofferCreateDataType(const char *name, uint32_t data_size, const char *parent_type_name) {
    return coffer::store_create_type(g_store, name, data_size, parent_type_name);
}

extern "C" CofferReturnCode CofferCreateInstance(const char *type_name, const void *initial_data,
                                                 const char *parent_type_name, uint32_t parent_instance_id,
                                                 uint32_t *new_id) {
    return coffer::store_create_instance(g_store, type_name, initial_data, parent_type_name, parent_instance_id,
                                         new_id);
}

// There is one type iterator per process: this call restarts it and CofferGetNextDataType moves it
// on, so walks over two parents cannot be interleaved.
extern "C" CofferReturnCode CofferGetFirstDataType(const char *parent_type_name, char *child_type_name) {
    return coffer::store_first_type(g_store, parent_type_name, child_type_name);
}

extern "C" CofferReturnCode CofferGetNextDataType(char *child_type_name) {
    return coffer::store_next_type(g_store, child_type_name);
}

// The chosen parent instance is remembered in g_store, which is why CofferGetNextInstance needs no
// type or parent. A new first call replaces the walk under way.
extern "C" CofferReturnCode CofferGetFirstInstance(const char *type_name, const char *parent_type_name,
                                                   uint32_t parent_instance_id, uint32_t *instance_id) {
    return coffer::store_first_instance(g_store, type_name, parent_type_name, parent_instance_id, instance_id);
}

extern "C" CofferReturnCode CofferGetNextInstance(uint32_t *instance_id) {
    return coffer::store_next_instance(g_store, instance_id);
}

extern "C" CofferReturnCode CofferGetDataValue(const char *type_name, uint32_t instance_id, uint32_t offset,
                                               uint32_t length, void *buffer) {
    return coffer::GetSetDataValue(g_store, type_name, instance_id, offset, length, buffer, false);
}

extern "C" CofferReturnCode CofferSetDataValue(const char *type_name, uint32_t instance_id, uint32_t offset,
                                               uint32_t length, const void *buffer) {
    // The worker copies from buffer when setting and never writes through it.
    return coffer::GetSetDataValue(g_store, type_name, instance_id, offset, length, const_cast<void *>(buffer), true);
}

extern "C" CofferReturnCode CofferDisableInstance(const char *type_name, uint32_t instance_id) {
    return coffer::EnableDisableInstance(g_store, type_name, instance_id, 0);
}

extern "C" CofferReturnCode CofferEnableInstance(const char *type_name, uint32_t instance_id) {
    return coffer::EnableDisableInstance(g_store, type_name, instance_id, 1);
}

extern "C" CofferReturnCode CofferSetRetrieveAllInstances(void) {
    // Works before the open too, as store_attach keeps the switch. It is read at each instance
    // step, so a change in the middle of a walk applies from the next call on.
    g_store.retrieve_all = true;
    return COFFER_OK;
}

extern "C" CofferReturnCode CofferSetRetrieveEnabledInstances(void) {
    g_store.retrieve_all = false;
    return COFFER_OK;
}

extern "C" CofferReturnCode CofferDebugOn(int level) {
    coffer::set_message_level(level);
    return COFFER_OK;
}

extern "C" CofferReturnCode CofferDebugOff(void) {
    coffer::set_message_level(0);
    return COFFER_OK;
}

extern "C" CofferReturnCode CofferGetVersion(const char **version) {
    // A null version is accepted and still answers COFFER_OK. The pointer handed out refers to a
    // constant of the library, so the caller must not free it.
    if (version)
        *version = kVersion;
    return COFFER_OK;
}
