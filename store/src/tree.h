// The store's two segments seen as bounded memory views, and the walks over
// the type tree and the instance lists. Every offset read from a segment is
// checked against the segment's used part (below its next-free word) before
// it is followed, and every walk is bounded by the number of entries the
// used part can hold, so a damaged segment ends a walk with Walk::damaged
// instead of a stray access or an endless loop.
#pragma once

#include "layout.h"

#include <cstdint>

namespace coffer {

enum class Walk { found, none, damaged };

struct Segments {
    unsigned char *types = nullptr;
    uint32_t types_size = 0;
    unsigned char *insts = nullptr;
    uint32_t insts_size = 0;
};

// Header words.
uint32_t types_next_free(const Segments &s);
uint32_t insts_next_free(const Segments &s);
bool storage_empty(const Segments &s);
// Both next-free words lie between the roots' end and the segment's size.
bool headers_ok(const Segments &s);
// Writes the root instance and the root type "root" into empty storage.
bool write_roots(Segments &s);

// Type entry access; off must have passed type_ok.
bool type_ok(const Segments &s, uint32_t off);
uint32_t type_field(const Segments &s, uint32_t off, uint32_t field);
void set_type_field(Segments &s, uint32_t off, uint32_t field, uint32_t v);
bool type_name_is(const Segments &s, uint32_t off, const char *name);
void copy_type_name(const Segments &s, uint32_t off, char *out);  // 32 bytes

// Instance entry access; off must have passed inst_ok.
bool inst_ok(const Segments &s, uint32_t off);
// The instance's data_size bytes lie inside the used part too.
bool inst_data_ok(const Segments &s, uint32_t off, uint32_t data_size);
uint32_t inst_field(const Segments &s, uint32_t off, uint32_t field);
void set_inst_field(Segments &s, uint32_t off, uint32_t field, uint32_t v);
unsigned char *inst_data(const Segments &s, uint32_t off);

// Depth-first from start: the entry, its children, then its later siblings.
Walk FindType(const Segments &s, const char *name, uint32_t start, uint32_t *out);
// Direct children of parent only.
Walk FindChildType(const Segments &s, const char *name, uint32_t parent, uint32_t *out);
Walk FindLastChildType(const Segments &s, uint32_t parent, uint32_t *out);

// Instance lists of a type.
Walk FindInstance(const Segments &s, uint32_t type_off, uint32_t id, uint32_t *out);
// The last entry of the list (none when empty) and the largest id in it (0 when empty).
Walk FindLastInstance(const Segments &s, uint32_t type_off, uint32_t *out, uint32_t *max_id);
// From the entry at start (0 = none) on: the first whose parent id matches
// and which is enabled, or any when all is set.
Walk FindInstanceOfParent(const Segments &s, uint32_t start, uint32_t parent_id, bool all, uint32_t *out);

// Writers: a new entry at the segment's next-free offset, unlinked.
// FULL when the entry's end would reach the segment's end.
enum class Fill { ok, full };
Fill FillInTypeEntry(Segments &s, const char *name, uint32_t data_size, uint32_t *out);
Fill FillInInstEntry(Segments &s, uint32_t id, uint32_t parent_id, uint32_t data_size, const void *data, uint32_t *out);

}  // namespace coffer
