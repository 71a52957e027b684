// Parameter blocks of the stand-in core: u16 data size, then entries
// {u16 set, u16 parameter, u8 value size, value}. Built by appending.
#include <cstdlib>
#include <cstring>

#include "ccgen.h"

extern "C" {

// Builds a parameter block by growing one heap allocation per entry, and walks it by stepping from
// one entry's header over its value to the next. The caller's pointer may start out null and is
// replaced by every successful add, so entry pointers taken earlier must not be used after it. A
// refused add returns -1 and leaves the caller's block as it was.
int ccgen_parm_add_data(UCParmBlk **blk, int set, int parm, int size, const void *data) {
    if (!blk || size < 0 || size > 255 || (size > 0 && !data))
        return -1;
    unsigned old = *blk ? (*blk)->parmdatasize : 0;
    unsigned grown = old + UC_PARMDATA_HEADER + static_cast<unsigned>(size);
    if (grown > 0xFFFF)
        return -1;
    // A null *blk makes realloc allocate a new block. On failure the old block is still allocated
    // and *blk still points to it.
    auto *b = static_cast<UCParmBlk *>(std::realloc(*blk, UC_PARMBLK_HEADER + grown));
    if (!b)
        return -1;
    unsigned char *p = b->parmdatabuf + old;
    p[0] = static_cast<unsigned char>(set & 0xFF);
    p[1] = static_cast<unsigned char>((set >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>(parm & 0xFF);
    p[3] = static_cast<unsigned char>((parm >> 8) & 0xFF);
    p[4] = static_cast<unsigned char>(size);
    if (size > 0)
        std::memcpy(p + UC_PARMDATA_HEADER, data, static_cast<std::size_t>(size));
    b->parmdatasize = static_cast<unsigned short>(grown);
    *blk = b;
    return 0;
}

int ccgen_parm_add(UCParmBlk **blk, int set, int parm, int size, int value) {
    unsigned char v[4];
    // Low byte first whatever the host's byte order: 0x1234 with size 2 is stored as 34 12.
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<unsigned char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF);
    if (size < 0 || size > 4)
        return -1;
    return ccgen_parm_add_data(blk, set, parm, size, v);
}

const UCParmData *ccgen_parm_first(const UCParmBlk *blk) {
    if (!blk || blk->parmdatasize < UC_PARMDATA_HEADER)
        return nullptr;
    return reinterpret_cast<const UCParmData *>(blk->parmdatabuf);
}

const UCParmData *ccgen_parm_next(const UCParmBlk *blk, const UCParmData *e) {
    if (!blk || !e)
        return nullptr;
    auto *p = reinterpret_cast<const unsigned char *>(e) + UC_PARMDATA_HEADER + e->value_size;
    // The next header must fit whole: with one 4-byte value the block holds 9 bytes, 9 + 5 exceeds
    // 9 and the walk ends.
    if (p + UC_PARMDATA_HEADER > blk->parmdatabuf + blk->parmdatasize)
        return nullptr;
    return reinterpret_cast<const UCParmData *>(p);
}

void ccgen_parm_free(void *blk) { std::free(blk); }

}  // extern "C"
