// Walking and building the core's parameter blocks. Entries are reached
// through the core (slot 35) and every entry is checked to lie inside the
// block's data size, so a walk stops at the end of the block.
#pragma once

#include "ucis.h"

namespace ucis {

// The first entry, nullptr when the block holds none.
const UCParmData *parm_first(const UCParmBlk *blk);
// The entry after e, nullptr at the end of the block.
const UCParmData *parm_next(const UCParmBlk *blk, const UCParmData *e);
// Reads a value of up to 4 bytes as a little-endian integer.
unsigned parm_value(const UCParmData *e);

// Adds an entry (slots 34 and 33); the block is created when *blk is null.
int parm_add(UCParmBlk **blk, int set, int parm, int size, int value);
int parm_add_data(UCParmBlk **blk, int set, int parm, int size, const void *data);

}  // namespace ucis
