// Operations of the store. Order of checks in every operation: arguments
// (invalid parameters), open store (closed), the lock (system failure), the
// segments' header words (damaged), then the look-ups. Every return after
// the lock is taken releases it first; a failed release answers a system
// failure even though the work is done.
#include "store.h"

#include "messages.h"

#include <climits>
#include <cstring>

namespace coffer {

namespace {

// "In" and "Out" lines at message level 2.
struct Steps {
    // Only the pointer is kept, so the label must outlive the object; the operations pass string
    // literals.
    const char *label;
    explicit Steps(const char *l) : label(l) { debug_printf(2, label, "In"); }
    // Runs when operation returns, so "Out" follows any failure text and the "Lock released" line.
    ~Steps() { debug_printf(2, label, "Out"); }
    Steps(const Steps &) = delete;
    Steps &operator=(const Steps &) = delete;
};

// Hands rc back unchanged, so a caller can print the reason and answer in one return statement.
CofferReturnCode fail(const char *label, CofferReturnCode rc, const char *text) {
    debug_printf(1, label, text);
    return rc;
}

CofferReturnCode invalid(const char *label) { return fail(label, COFFER_ERR_PARAM, "Invalid input parameter(s)"); }
CofferReturnCode damaged(const char *label) { return fail(label, COFFER_ERR_DAMAGED, "Storage is damaged"); }

void verified(const char *label) { debug_printf(2, label, "Input parameters verified"); }

// Runs body between obtaining and releasing the lock. The body must leave by returning a code and
// must not start another operation: the semaphore counts to 1, so a second obtain by the same
// holder would wait on itself.
template <class Body> CofferReturnCode run_locked(Store &st, const char *label, Body body) {
    // Comes before the lock, because the lock callbacks in st.lock are filled in only by
    // store_attach.
    if (!st.open)
        return fail(label, COFFER_ERR_CLOSED, "Storage is closed");
    if (st.lock.obtain(st.lock.ctx) != 0)
        return fail(label, COFFER_ERR_SYSTEM, "CofferObtainLock() failed");
    debug_printf(2, label, "Lock obtained");
    // The header words are shared with other processes, so they are checked after the lock is
    // held, and again for each operation. When the check fails, body never runs.
    CofferReturnCode rc = headers_ok(st.seg) ? body() : damaged(label);
    if (st.lock.release(st.lock.ctx) != 0)
        return fail(label, COFFER_ERR_SYSTEM, "CofferReleaseLock() failed");
    debug_printf(2, label, "Lock released");
    return rc;
}

// The answer to a look-up that must find its entry: found, `missing` with its
// text, or damaged.
CofferReturnCode must_find(const char *label, Walk walk, CofferReturnCode missing, const char *text) {
    // Only a walk that ended without a match gets the caller's code; a damaged list must not pass
    // for a missing entry, or a caller might go on to create it again.
    switch (walk) {
    case Walk::found: return COFFER_OK;
    case Walk::none: return fail(label, missing, text);
    case Walk::damaged: break;
    }
    return damaged(label);
}

// Whether an operation writes "Input parameters verified" once its arguments
// have passed.
enum class Verified { said, unsaid };

// The frame of every operation: "In" and "Out" lines around it, the
// arguments (`invalid_args` answers invalid parameters), then the body under
// the lock.
template <class Body>
CofferReturnCode operation(Store &st, const char *label, bool invalid_args, Verified say, Body body) {
    // Built before the argument check, so calls with invalid arguments also get their "In" and
    // "Out" lines.
    Steps steps(label);
    // The caller works this condition out before operation is entered, outside the lock, so it may
    // test only the arguments themselves and nothing in the segments.
    if (invalid_args)
        return invalid(label);
    if (say == Verified::said)
        verified(label);
    return run_locked(st, label, body);
}

// A type searched in the whole tree.
CofferReturnCode find_type(const Store &st, const char *label, const char *name, uint32_t *off,
                           CofferReturnCode missing, const char *text) {
    // The search starts at the root type, so a type is found by name alone at whatever depth it
    // lies.
    return must_find(label, FindType(st.seg, name, st.root_type, off), missing, text);
}

// An instance by id in a type's list.
CofferReturnCode find_instance(const Store &st, const char *label, uint32_t type_off, uint32_t id, uint32_t *off,
                               CofferReturnCode missing, const char *text) {
    // The retrieve-all switch is not passed on, so looking up an instance by id does not depend on
    // it.
    return must_find(label, FindInstance(st.seg, type_off, id, off), missing, text);
}

// Hands the type at `off` to the caller and moves the type iterator to its
// next sibling; a damaged entry ends the iteration.
CofferReturnCode take_type(Store &st, const char *label, uint32_t off, char *child) {
    // The offset may have been saved by an earlier call, and the lock was free in between, so the
    // entry is checked before its fields are read.
    if (!type_ok(st.seg, off)) {
        st.type_iter = 0;
        return damaged(label);
    }
    copy_type_name(st.seg, off, child);
    // For example, taking an entry at 56 whose sibling word is 108 leaves 108 for the next call. A
    // sibling word of 0 leaves 0, which store_next_type answers with COFFER_ERR_NO_MORE.
    st.type_iter = type_field(st.seg, off, kTeNextSibling);
    return COFFER_OK;
}

// Hands the first instance of the iterated parent from `from` on to the
// caller and moves the instance iterator past it; none left, `none_text`, or
// a damaged list ends the iteration.
CofferReturnCode take_instance(Store &st, const char *label, uint32_t from, const char *none_text, uint32_t *id) {
    uint32_t off = 0;
    // A type's list holds the instances of all its parents in one chain, so the walk has to pick
    // out those of inst_iter_parent. The switch is read here at each step and not stored with the
    // iterator.
    switch (FindInstanceOfParent(st.seg, from, st.inst_iter_parent, st.retrieve_all, &off)) {
    case Walk::found: break;
    case Walk::none: st.inst_iter = 0; return fail(label, COFFER_ERR_NO_MORE, none_text);
    case Walk::damaged: st.inst_iter = 0; return damaged(label);
    }
    *id = inst_field(st.seg, off, kIeId);
    // Saves the very next entry of the chain, whoever its parent is; the following call does the
    // filtering, with the switch as it stands then.
    st.inst_iter = inst_field(st.seg, off, kIeNext);
    return COFFER_OK;
}

// The parent type, the parent instance in its list and the type as its
// direct child: the common checks of creating and iterating instances.
CofferReturnCode find_family(const Store &st, const char *label, const char *type, const char *parent_type,
                             uint32_t parent_id, uint32_t *type_off) {
    uint32_t parent_off = 0, parent_inst = 0;
    // The order decides which code the caller sees: when both the parent type and the child type
    // are unknown, the answer is COFFER_ERR_NO_PARENT_TYPE.
    CofferReturnCode rc =
        find_type(st, label, parent_type, &parent_off, COFFER_ERR_NO_PARENT_TYPE, "Parent type not found");
    if (rc != COFFER_OK)
        return rc;
    rc = find_instance(st, label, parent_off, parent_id, &parent_inst, COFFER_ERR_NO_PARENT_INST,
                       "Parent instance not found");
    if (rc != COFFER_OK)
        return rc;
    // Looks only among the direct children of parent_off, so a type that exists elsewhere in the
    // tree still answers COFFER_ERR_NO_TYPE.
    return must_find(label, FindChildType(st.seg, type, parent_off, type_off), COFFER_ERR_NO_TYPE,
                     "Type name not found among parent's children");
}

}  // namespace

// Cannot go through run_locked, which refuses a store that is not open, so it takes and releases
// the lock it was given by itself.
CofferReturnCode store_attach(Store &st, const Segments &seg, const LockOps &lock) {
    const char *label = "CofferOpenStorage";
    if (lock.obtain(lock.ctx) != 0)
        return fail(label, COFFER_ERR_SYSTEM, "CofferObtainLock() failed");
    debug_printf(2, label, "Lock obtained");
    // Work is done on a copy, and st is filled in only after the lock has been released, so every
    // failure leaves st as it was.
    Segments s = seg;
    CofferReturnCode rc = COFFER_OK;
    // Tested and filled under the same hold of the lock: when two processes open a new store
    // together, the first writes the roots and the second finds them there and only checks the
    // headers.
    if (storage_empty(s)) {
        if (write_roots(s))
            debug_printf(2, label, "Root type and root instance created");
        else
            rc = fail(label, COFFER_ERR_FULL, "Size of type shared memory exceeded the limit");
    } else if (!headers_ok(s)) {
        rc = damaged(label);
    }
    // Roots written before a failed release stay in the segments, so a later open finds them in
    // place.
    if (lock.release(lock.ctx) != 0)
        return fail(label, COFFER_ERR_SYSTEM, "CofferReleaseLock() failed");
    debug_printf(2, label, "Lock released");
    if (rc == COFFER_OK) {
        // The retrieve-all switch may have been set before the open; it stays.
        st.seg = s;
        st.lock = lock;
        // Offsets left from an earlier attachment would mean nothing here; 0 stands for no
        // iteration under way.
        st.type_iter = st.inst_iter = st.inst_iter_parent = 0;
        st.open = true;
    }
    return rc;
}

CofferReturnCode store_create_type(Store &st, const char *name, uint32_t data_size, const char *parent) {
    const char *label = "CofferCreateDataType";
    return operation(st, label, !name || !parent, Verified::said, [&]() -> CofferReturnCode {
        uint32_t off = 0, parent_off = 0, last = 0;
        // A name must be new in the whole tree and not just under its parent, because reading,
        // writing and enabling find a type by its name alone.
        switch (FindType(st.seg, name, st.root_type, &off)) {
        case Walk::found: return fail(label, COFFER_ERR_TYPE_EXISTS, "Data type already exists");
        case Walk::damaged: return damaged(label);
        case Walk::none: break;
        }
        CofferReturnCode rc =
            find_type(st, label, parent, &parent_off, COFFER_ERR_NO_PARENT_TYPE, "Parent type not found");
        if (rc != COFFER_OK)
            return rc;
        // The end of the parent's child list is found before an entry is made, so a damaged list
        // is reported without using up space.
        Walk has_last = FindLastChildType(st.seg, parent_off, &last);
        if (has_last == Walk::damaged)
            return damaged(label);
        // The entry is filled in first and linked afterwards, so a full segment leaves the tree
        // unchanged.
        if (FillInTypeEntry(st.seg, name, data_size, &off) == Fill::full)
            return fail(label, COFFER_ERR_FULL, "Size of type shared memory exceeded the limit");
        // The new type goes to the end of the list, which makes iteration follow the order of
        // creation. With no child yet, the parent's first-child word takes the offset; otherwise
        // the last child's sibling word does.
        if (has_last == Walk::found)
            set_type_field(st.seg, last, kTeNextSibling, off);
        else
            set_type_field(st.seg, parent_off, kTeFirstChild, off);
        debug_printf(2, label, "Data type created");
        return COFFER_OK;
    });
}

CofferReturnCode store_create_instance(Store &st, const char *type, const void *data, const char *parent_type,
                                       uint32_t parent_id, uint32_t *new_id) {
    const char *label = "CofferCreateInstance";
    // Id 0 is refused as a parent. A null data is not refused here; it goes on to FillInInstEntry
    // as it is.
    return operation(st, label, !type || !parent_type || parent_id == 0 || !new_id, Verified::said,
                     [&]() -> CofferReturnCode {
                         uint32_t type_off = 0, last = 0, top = 0, off = 0;
                         CofferReturnCode rc = find_family(st, label, type, parent_type, parent_id, &type_off);
                         if (rc != COFFER_OK)
                             return rc;
                         // One walk gives both the entry to link after and the highest id. It
                         // covers the instances of all parents, so ids are unique within the type
                         // and not merely within one parent.
                         Walk has_last = FindLastInstance(st.seg, type_off, &last, &top);
                         // Ids come from at most 16383 entries; the top id means a damaged list.
                         if (has_last == Walk::damaged || top == UINT32_MAX)
                             return damaged(label);
                         st.last_max_id = top;
                         // With ids 1, 2 and 5 in the list the new one is 6. The check above keeps
                         // the sum from wrapping to 0, which the operations refuse as an id.
                         uint32_t id = top + 1;
                         // The caller passes no length, so the size recorded for the type governs,
                         // and data must hold at least that many bytes. By inst_entry_length, a
                         // type of 5 bytes needs 16 + 8 = 24 bytes per instance.
                         uint32_t size = type_field(st.seg, type_off, kTeDataSize);
                         if (FillInInstEntry(st.seg, id, parent_id, size, data, &off) == Fill::full)
                             return fail(label, COFFER_ERR_FULL, "Size of instance shared memory exceeded the limit");
                         // Linking is the last change to the segment, so the walks meet the entry
                         // only once it is complete.
                         if (has_last == Walk::found)
                             set_inst_field(st.seg, last, kIeNext, off);
                         else
                             set_type_field(st.seg, type_off, kTeFirstInstance, off);
                         *new_id = id;
                         debug_printf(2, label, "Instance created");
                         return COFFER_OK;
                     });
}

CofferReturnCode store_first_type(Store &st, const char *parent, char *child) {
    const char *label = "CofferGetFirstDataType";
    return operation(st, label, !parent || !child, Verified::said, [&]() -> CofferReturnCode {
        uint32_t parent_off = 0;
        // Cleared before the look-up, so if the parent is not found, a following next call answers
        // COFFER_ERR_NO_MORE instead of carrying on with an older walk.
        st.type_iter = 0;
        CofferReturnCode rc =
            find_type(st, label, parent, &parent_off, COFFER_ERR_NO_PARENT_TYPE, "Parent type not found");
        if (rc != COFFER_OK)
            return rc;
        uint32_t first = type_field(st.seg, parent_off, kTeFirstChild);
        if (first == 0)
            return fail(label, COFFER_ERR_NO_MORE, "Parent type has no child types");
        return take_type(st, label, first, child);
    });
}

CofferReturnCode store_next_type(Store &st, char *child) {
    const char *label = "CofferGetNextDataType";
    return operation(st, label, !child, Verified::unsaid, [&]() -> CofferReturnCode {
        // Only an offset is kept between calls, so a type appended meanwhile is still met, unless
        // the former last child had already been handed out and left 0 here.
        uint32_t off = st.type_iter;
        if (off == 0)
            return fail(label, COFFER_ERR_NO_MORE, "Parent has no more child types");
        return take_type(st, label, off, child);
    });
}

CofferReturnCode store_first_instance(Store &st, const char *type, const char *parent_type, uint32_t parent_id,
                                      uint32_t *id) {
    const char *label = "CofferGetFirstInstance";
    return operation(st, label, !type || !parent_type || parent_id == 0 || !id, Verified::said,
                     [&]() -> CofferReturnCode {
                         uint32_t type_off = 0;
                         // The old walk ends before the checks, and the parent is noted because
                         // store_next_instance gets no parent argument.
                         st.inst_iter = 0;
                         st.inst_iter_parent = parent_id;
                         CofferReturnCode rc = find_family(st, label, type, parent_type, parent_id, &type_off);
                         if (rc != COFFER_OK)
                             return rc;
                         // May be 0 for a type without instances. The same answer and text are
                         // given when the list holds only instances of other parents or ones that
                         // the retrieve-all switch leaves out.
                         uint32_t first = type_field(st.seg, type_off, kTeFirstInstance);
                         return take_instance(st, label, first, "Type has no instances", id);
                     });
}

CofferReturnCode store_next_instance(Store &st, uint32_t *id) {
    const char *label = "CofferGetNextInstance";
    return operation(st, label, !id, Verified::unsaid, [&]() -> CofferReturnCode {
        // Suppose the chain holds enabled instances of parents 1, 2, 1 and the walk is for parent
        // 1: the first call hands out the first entry and saves the second, and this one passes
        // over the second and hands out the third.
        return take_instance(st, label, st.inst_iter, "Type has no more instances", id);
    });
}

CofferReturnCode GetSetDataValue(Store &st, const char *type, uint32_t id, uint32_t offset, uint32_t length,
                                 void *buffer, bool set) {
    const char *label = "GetSetDataValue";
    return operation(st, label, !type || id == 0 || !buffer, Verified::said, [&]() -> CofferReturnCode {
        uint32_t type_off = 0, off = 0;
        CofferReturnCode rc = find_type(st, label, type, &type_off, COFFER_ERR_NO_TYPE, "Type not found");
        if (rc != COFFER_OK)
            return rc;
        uint32_t size = type_field(st.seg, type_off, kTeDataSize);
        // Added in 64 bits: offset 4294967295 with length 2 would wrap to 1 in 32 bits and pass.
        // For a size of 8, offset 4 with length 4 is accepted and length 5 is refused; a length of
        // 0 is accepted even at offset 8.
        if (uint64_t{offset} + length > size)
            return fail(label, COFFER_ERR_PARAM, "Requested offset+length is over type length");
        rc = find_instance(st, label, type_off, id, &off, COFFER_ERR_NO_INST, "Instance not found");
        if (rc != COFFER_OK)
            return rc;
        // Finding the entry does not settle that its data can be reached, so this is checked for
        // the type's full size before a pointer into the data is formed.
        if (!inst_data_ok(st.seg, off, size))
            return damaged(label);
        unsigned char *data = inst_data(st.seg, off) + offset;
        // memmove allows the caller's buffer to overlap the data. The copy is made under the lock,
        // so other operations never see a half-written value.
        if (set)
            std::memmove(data, buffer, length);
        else
            std::memmove(buffer, data, length);
        return COFFER_OK;
    });
}

// The exported calls pass 0 to disable and 1 to enable. Setting the value that is already there
// succeeds as well.
CofferReturnCode EnableDisableInstance(Store &st, const char *type, uint32_t id, uint32_t value) {
    const char *label = "EnableDisableInstance";
    return operation(st, label, !type || id == 0, Verified::said, [&]() -> CofferReturnCode {
        uint32_t type_off = 0, off = 0;
        CofferReturnCode rc = find_type(st, label, type, &type_off, COFFER_ERR_NO_TYPE, "Type not found");
        if (rc != COFFER_OK)
            return rc;
        rc = find_instance(st, label, type_off, id, &off, COFFER_ERR_NO_INST, "Instance not found");
        if (rc != COFFER_OK)
            return rc;
        // Only this word changes: the entry keeps its place in the list, its id and its data, so
        // enabling it again brings it back as it was.
        set_inst_field(st.seg, off, kIeEnabled, value);
        return COFFER_OK;
    });
}

}  // namespace coffer
