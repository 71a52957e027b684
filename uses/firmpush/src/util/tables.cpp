// Id/text tables: a table ends with the row of id 0xFFFF (or 0xFFFFFFFF for
// the 32-bit form) and that row's text is the miss text. A miss is formatted
// with the id into a buffer of its own per call site slot, so two misses in
// one message keep both texts.
#include "fp_util.h"

#include <cstdio>

namespace {
// A small ring of miss buffers: the next miss does not overwrite the texts of
// the last few, so one message may carry several misses.
constexpr int kMissSlots = 8;
char backup_string[kMissSlots][96];
int next_slot = 0;

char *miss_buffer() {
    char *b = backup_string[next_slot];
    next_slot = (next_slot + 1) % kMissSlots;
    return b;
}
}  // namespace

const char *GetTableEntry(const TableEntry *table, uint16_t id) {
    const TableEntry *row = table;
    for (; row->id != kTableEnd; ++row)
        if (row->id == id)
            return row->text;
    char *b = miss_buffer();
    std::snprintf(b, sizeof backup_string[0], "%s 0x%X", row->text, id);
    return b;
}

const char *GetLTableEntry(const TableEntry *table, uint32_t id) {
    const TableEntry *row = table;
    for (; row->id != kLTableEnd; ++row)
        if (row->id == id)
            return row->text;
    char *b = miss_buffer();
    std::snprintf(b, sizeof backup_string[0], "%s 0x%lX", row->text, static_cast<unsigned long>(id));
    return b;
}

const char *FindTableEntry(const TableEntry *table, uint16_t id) {
    for (const TableEntry *row = table; row->id != kTableEnd; ++row)
        if (row->id == id)
            return row->text;
    return nullptr;
}

const char *GetScopeName(int scope) {
    static const TableEntry kScope[] = {{0, "Global"}, {1, "Board"}, {kTableEnd, "Unknown"}};
    const char *t = FindTableEntry(kScope, static_cast<uint16_t>(scope));
    return t ? t : "Unknown";
}
