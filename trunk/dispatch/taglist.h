// The process-wide list of recorded trunk devices and their family tags,
// and the family tables.
#pragma once

#include "tki.h"

namespace tki {

// Records ddd with tag; false when all 2048 entries are in use.
bool tag_insert(int ddd, int tag);
// Removes the first record of ddd.
void tag_delete(int ddd);

// The table of a device's family: qn5func, tkifunc or spanfunc.
const TK_FUNCTBL &funcs(int devh);

extern const TK_FUNCTBL spanfunc;
extern const TK_FUNCTBL tkifunc;

// The address of name in the library of handle itself, or null: a name
// found only in a library it links is not taken.
void *own_symbol(void *handle, const char *name);

// Loads libtkiqn5.so when it is not loaded yet (once per process on success).
void qn5_load();

}  // namespace tki
