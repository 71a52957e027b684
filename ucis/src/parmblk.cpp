// Parameter-block walks bounded by the block's own size.
#include <cstdint>

#include "adapter.h"
#include "parmblk.h"

namespace ucis {
namespace {

// One past the last used byte. The walk is bounded by parmdatasize, so bytes of the buffer beyond
// it are never taken for an entry.
const unsigned char *data_end(const UCParmBlk *blk) { return blk->parmdatabuf + blk->parmdatasize; }

// Tests the header before the value, because value_size is itself read from the entry: with fewer
// than UC_PARMDATA_HEADER bytes left, reading it would already leave the data.
bool inside(const UCParmBlk *blk, const UCParmData *e) {
    auto *p = reinterpret_cast<const unsigned char *>(e);
    if (p < blk->parmdatabuf || p + UC_PARMDATA_HEADER > data_end(blk))
        return false;
    return p + UC_PARMDATA_HEADER + e->value_size <= data_end(blk);
}

}  // namespace

const UCParmData *parm_first(const UCParmBlk *blk) {
    if (!blk)
        return nullptr;
    auto *e = reinterpret_cast<const UCParmData *>(blk->parmdatabuf);
    // An empty block has parmdatasize 0, so the header cannot fit and the result is null.
    return inside(blk, e) ? e : nullptr;
}

const UCParmData *parm_next(const UCParmBlk *blk, const UCParmData *e) {
    if (!blk || !e)
        return nullptr;
    auto *n = core_call<const UCParmData *>(UCCORE_NEXT_PARM, nullptr, blk, e);
    // The core's answer is checked against the block again before a caller may read it.
    return n && inside(blk, n) ? n : nullptr;
}

// Needs a non-null e. Bytes 0x34 0x12 give 0x1234, and a value_size of 0 gives 0.
unsigned parm_value(const UCParmData *e) {
    unsigned v = 0;
    // A longer value is not refused; its first 4 bytes are read.
    int n = e->value_size < 4 ? e->value_size : 4;
    for (int i = 0; i < n; ++i)
        v |= static_cast<unsigned>(e->value_buf[i]) << (8 * i);
    return v;
}

int parm_add(UCParmBlk **blk, int set, int parm, int size, int value) {
    return core_call<int>(UCCORE_ADD_PARM, -1, blk, set, parm, size, value);
}

int parm_add_data(UCParmBlk **blk, int set, int parm, int size, const void *data) {
    return core_call<int>(UCCORE_ADD_PARM_DATA, -1, blk, set, parm, size, data);
}

}  // namespace ucis
