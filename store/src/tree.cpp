// Walks and writers over the segments. Type entries sit in the types segment
// at offsets 4, 56, 108 ... (52 bytes each); instance entries in the
// instances segment, 16 bytes of header and the type's data. A walk follows
// only offsets that pass type_ok / inst_ok and counts its steps against the
// number of entries the used part can hold: a cycle or a shared link in a
// damaged segment turns into Walk::damaged.
#include "tree.h"

#include <cstring>
#include <vector>

namespace coffer {

// The word is read from the segment on each call and never cached, so entries added through
// another mapping count at once. All bounds below depend on it, which is why callers hold the
// lock.
uint32_t types_next_free(const Segments &s) { return get_u32le(s.types + kTypesNextFreeOff); }
uint32_t insts_next_free(const Segments &s) { return get_u32le(s.insts + kInstsNextFreeOff); }

// The types word alone decides. A new System V segment is zero-filled, so zero means the roots
// were not yet written.
bool storage_empty(const Segments &s) { return types_next_free(s) == 0; }

// type_ok and inst_ok compare offsets with the next-free words, not with the segment sizes, so
// this must pass before any walk or those words could admit offsets past the mapping.
bool headers_ok(const Segments &s) {
    uint32_t tnf = types_next_free(s), inf = insts_next_free(s);
    return tnf >= kTypesFirstFree && tnf <= s.types_size && inf >= kInstsFirstFree && inf <= s.insts_size;
}

bool write_roots(Segments &s) {
    // A segment that would end exactly where the roots end is refused too.
    if (s.types_size <= kTypesFirstFree || s.insts_size <= kInstsFirstFree)
        return false;
    unsigned char *ri = s.insts + kRootInstOff;
    put_u32le(ri + kIeId, kRootInstanceId);
    put_u32le(ri + kIeParentId, 0);
    put_u32le(ri + kIeNext, 0);
    put_u32le(ri + kIeEnabled, 1);
    unsigned char *rt = s.types + kRootTypeOff;
    put_u32le(rt + kTeId, kTypeEntryId);
    put_u32le(rt + kTeNextSibling, 0);
    put_u32le(rt + kTeFirstChild, 0);
    // The root type's instance list starts with the root instance written above.
    put_u32le(rt + kTeFirstInstance, kRootInstOff);
    put_u32le(rt + kTeDataSize, 0);
    std::memset(rt + kTeName, 0, COFFER_NAME_SIZE);
    std::memcpy(rt + kTeName, COFFER_ROOT_TYPE_NAME, sizeof(COFFER_ROOT_TYPE_NAME) - 1);
    put_u32le(s.insts + kInstsNextFreeOff, kInstsFirstFree);
    // This word goes last because storage_empty looks at it: a set-up cut short before this point
    // still reads as empty and is simply done again.
    put_u32le(s.types + kTypesNextFreeOff, kTypesFirstFree);
    return true;
}

// ---- type entries ----

bool type_ok(const Segments &s, uint32_t off) {
    // The sum is taken in 64 bits so that a huge offset cannot wrap round to a small one and pass.
    // With next-free at 108, offset 56 passes since 56 + 52 = 108, while 57 fails.
    return off >= kRootTypeOff && uint64_t{off} + kTypeEntrySize <= types_next_free(s);
}

uint32_t type_field(const Segments &s, uint32_t off, uint32_t field) { return get_u32le(s.types + off + field); }

void set_type_field(Segments &s, uint32_t off, uint32_t field, uint32_t v) { put_u32le(s.types + off + field, v); }

bool type_name_is(const Segments &s, uint32_t off, const char *name) {
    // At most 31 characters are compared: longer names were cut when stored.
    const unsigned char *field = s.types + off + kTeName;
    for (size_t i = 0; i < COFFER_NAME_MAX; ++i) {
        unsigned char a = static_cast<unsigned char>(name[i]);
        // A shorter name fails here as well: "abc" against a stored "abcd" compares its terminator
        // with 'd'.
        if (a != field[i])
            return false;
        if (a == 0)
            return true;
    }
    return true;
}

void copy_type_name(const Segments &s, uint32_t off, char *out) {
    const char *field = reinterpret_cast<const char *>(s.types + off + kTeName);
    // The bound keeps the read inside the field even if damage removed its terminator; as n is at
    // most 31, the fill below leaves at least one zero.
    size_t n = strnlen(field, COFFER_NAME_MAX);
    std::memcpy(out, field, n);
    std::memset(out + n, 0, COFFER_NAME_SIZE - n);
}

namespace {
// Most type entries the used part can hold: a walk visiting more is looping.
uint32_t type_capacity(const Segments &s) { return (types_next_free(s) - kRootTypeOff) / kTypeEntrySize; }
// Data bytes are ignored, so this is an upper limit that a sound list cannot exceed. The unsigned
// subtraction relies on headers_ok having passed.
uint32_t inst_capacity(const Segments &s) { return (insts_next_free(s) - kRootInstOff) / kInstHeaderSize; }
}  // namespace

// An explicit stack replaces recursion, so a deep or damaged tree cannot exhaust the call stack.
// For a root with children A and B, where A has child C, the order is root, A, C, B. Later
// siblings of start are searched too.
Walk FindType(const Segments &s, const char *name, uint32_t start, uint32_t *out) {
    uint32_t budget = type_capacity(s);
    std::vector<uint32_t> pending{start};
    while (!pending.empty()) {
        uint32_t off = pending.back();
        pending.pop_back();
        // With next-free at 108 the budget is (108 - 4) / 52 = 2, so a third visit reports damage.
        // The offset is tested first, before any field of the entry is read.
        if (!type_ok(s, off) || budget-- == 0)
            return Walk::damaged;
        if (type_name_is(s, off, name)) {
            *out = off;
            return Walk::found;
        }
        // Children before later siblings: push the sibling first.
        if (uint32_t sib = type_field(s, off, kTeNextSibling))
            pending.push_back(sib);
        if (uint32_t child = type_field(s, off, kTeFirstChild))
            pending.push_back(child);
    }
    return Walk::none;
}

Walk FindChildType(const Segments &s, const char *name, uint32_t parent, uint32_t *out) {
    uint32_t budget = type_capacity(s);
    // The parent's own offset is not checked here, so it must have passed type_ok already.
    for (uint32_t off = type_field(s, parent, kTeFirstChild); off; off = type_field(s, off, kTeNextSibling)) {
        if (!type_ok(s, off) || budget-- == 0)
            return Walk::damaged;
        if (type_name_is(s, off, name)) {
            *out = off;
            return Walk::found;
        }
    }
    return Walk::none;
}

// The whole chain is walked, so the entry returned has a zero sibling link and can take a new
// sibling; on damage out is left untouched.
Walk FindLastChildType(const Segments &s, uint32_t parent, uint32_t *out) {
    uint32_t budget = type_capacity(s);
    uint32_t last = 0;
    for (uint32_t off = type_field(s, parent, kTeFirstChild); off; off = type_field(s, off, kTeNextSibling)) {
        if (!type_ok(s, off) || budget-- == 0)
            return Walk::damaged;
        last = off;
    }
    if (!last)
        return Walk::none;
    *out = last;
    return Walk::found;
}

// ---- instance entries ----

bool inst_ok(const Segments &s, uint32_t off) {
    return off >= kRootInstOff && uint64_t{off} + kInstHeaderSize <= insts_next_free(s);
}

// The size is passed in because it is kept in the type entry, not in the instance. An instance at
// offset 20 with 100 data bytes needs a next-free word of at least 136.
bool inst_data_ok(const Segments &s, uint32_t off, uint32_t data_size) {
    return uint64_t{off} + kInstHeaderSize + data_size <= insts_next_free(s);
}

uint32_t inst_field(const Segments &s, uint32_t off, uint32_t field) { return get_u32le(s.insts + off + field); }

void set_inst_field(Segments &s, uint32_t off, uint32_t field, uint32_t v) { put_u32le(s.insts + off + field, v); }

// Points into the segment itself, so writes through it change the stored data; inst_data_ok must
// cover the length used.
unsigned char *inst_data(const Segments &s, uint32_t off) { return s.insts + off + kIeData; }

Walk FindInstance(const Segments &s, uint32_t type_off, uint32_t id, uint32_t *out) {
    uint32_t budget = inst_capacity(s);
    for (uint32_t off = type_field(s, type_off, kTeFirstInstance); off; off = inst_field(s, off, kIeNext)) {
        if (!inst_ok(s, off) || budget-- == 0)
            return Walk::damaged;
        if (inst_field(s, off, kIeId) == id) {
            *out = off;
            return Walk::found;
        }
    }
    return Walk::none;
}

Walk FindLastInstance(const Segments &s, uint32_t type_off, uint32_t *out, uint32_t *max_id) {
    uint32_t budget = inst_capacity(s);
    uint32_t last = 0, top = 0;
    for (uint32_t off = type_field(s, type_off, kTeFirstInstance); off; off = inst_field(s, off, kIeNext)) {
        if (!inst_ok(s, off) || budget-- == 0)
            return Walk::damaged;
        last = off;
        uint32_t id = inst_field(s, off, kIeId);
        if (id > top)
            top = id;
    }
    *max_id = top;
    // An empty list still sets max_id, to 0, whereas a damaged one returns earlier and sets
    // neither output.
    if (!last)
        return Walk::none;
    *out = last;
    return Walk::found;
}

// Passing the next link of the entry last found continues an iteration where it stopped.
Walk FindInstanceOfParent(const Segments &s, uint32_t start, uint32_t parent_id, bool all, uint32_t *out) {
    uint32_t budget = inst_capacity(s);
    for (uint32_t off = start; off; off = inst_field(s, off, kIeNext)) {
        if (!inst_ok(s, off) || budget-- == 0)
            return Walk::damaged;
        if (inst_field(s, off, kIeParentId) == parent_id && (all || inst_field(s, off, kIeEnabled) != 0)) {
            *out = off;
            return Walk::found;
        }
    }
    return Walk::none;
}

// ---- writers ----

Fill FillInTypeEntry(Segments &s, const char *name, uint32_t data_size, uint32_t *out) {
    uint32_t off = types_next_free(s);
    uint64_t end = uint64_t{off} + kTypeEntrySize;
    // An entry ending exactly at the segment's end counts as full: from offset 56 the end is 108,
    // so a size of 108 is refused and 109 accepted.
    if (end >= s.types_size)
        return Fill::full;
    unsigned char *e = s.types + off;
    put_u32le(e + kTeId, kTypeEntryId);
    put_u32le(e + kTeNextSibling, 0);
    put_u32le(e + kTeFirstChild, 0);
    put_u32le(e + kTeFirstInstance, 0);
    put_u32le(e + kTeDataSize, data_size);
    std::memset(e + kTeName, 0, COFFER_NAME_SIZE);
    // At most 31 bytes are copied, so the last zero from the fill above remains as terminator.
    std::memcpy(e + kTeName, name, strnlen(name, COFFER_NAME_MAX));
    // Moving the word last keeps a half-written entry outside the used part, where type_ok rejects
    // it.
    put_u32le(s.types + kTypesNextFreeOff, static_cast<uint32_t>(end));
    *out = off;
    return Fill::ok;
}

Fill FillInInstEntry(Segments &s, uint32_t id, uint32_t parent_id, uint32_t data_size, const void *data,
                     uint32_t *out) {
    uint32_t off = insts_next_free(s);
    uint64_t end = off + inst_entry_length(data_size);
    if (end >= s.insts_size)
        return Fill::full;
    unsigned char *e = s.insts + off;
    put_u32le(e + kIeId, id);
    put_u32le(e + kIeParentId, parent_id);
    put_u32le(e + kIeNext, 0);
    put_u32le(e + kIeEnabled, 1);
    // Without initial data the bytes stay as the segment holds them.
    if (data && data_size)
        std::memcpy(e + kIeData, data, data_size);
    // As with types, the entry joins the used part only once it is complete; the caller still has
    // to link it into a list.
    put_u32le(s.insts + kInstsNextFreeOff, static_cast<uint32_t>(end));
    *out = off;
    return Fill::ok;
}

}  // namespace coffer
