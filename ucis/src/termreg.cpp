// Parameter blocks of the terminal-registration events. Each builder reads
// only the bytes the event brought: an entry whose byte is missing is left
// out, and an event without data gives no entries.
#include <cstring>
#include <string>

#include "adapter.h"
#include "parmblk.h"
#include "termreg.h"

namespace ucis {
namespace {

// A view of the event's bytes that copies and owns nothing. has() is false for a null pointer and
// for a len of zero or less, but it expects i not to be negative.
struct Bytes {
    const unsigned char *d;
    int len;
    bool has(int i) const { return d && i < len; }
};

// The size is that of the stored value, not of the source: one byte is read even when the entry is
// 4 bytes wide.
void add_byte(UCParmBlk **blk, const Bytes &b, int i, int set, int parm, int size = 1) {
    if (b.has(i))
        parm_add(blk, set, parm, size, b.d[i]);
}

// The CES entry from byte 1 goes in before the SAPI entry from byte 0. An event of a single byte
// yields SAPI alone.
void add_dlink(UCParmBlk **blk, const Bytes &b) {
    add_byte(blk, b, 1, UCIS_SET_DLINK, UCIS_PARM_DLINK_CES);
    add_byte(blk, b, 0, UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI);
}

}  // namespace

UCParmBlk *spid_block(const void *data, int len) {
    Bytes b{static_cast<const unsigned char *>(data), len};
    UCParmBlk *blk = nullptr;
    add_dlink(&blk, b);
    add_byte(&blk, b, 2, UCIS_SET_DCHANCFG, 1, 4);
    if (b.has(3)) {
        const char *text = reinterpret_cast<const char *>(b.d + 3);
        // The text need not end in a zero: the search stops after the len - 3 bytes left behind
        // the three leading ones. The string copy then supplies the zero that the size counts, so
        // "555" is stored as 4 bytes.
        std::string spid(text, strnlen(text, static_cast<std::size_t>(len - 3)));
        parm_add_data(&blk, UCIS_SET_DCHANCFG, 7, static_cast<int>((spid.size() + 1) & 0xFF), spid.c_str());
    }
    return blk;
}

UCParmBlk *uspid_block(const void *data, int len) {
    Bytes b{static_cast<const unsigned char *>(data), len};
    UCParmBlk *blk = nullptr;
    // Needed because the next entry is a constant that depends on no byte; without this test an
    // event without data would still produce a block.
    if (!b.d || len <= 0)
        return nullptr;
    // Set UCSET_SERVREQ, parameter 3 carries 1 here and 0 in nack_block, which is how a reader
    // tells the two blocks apart.
    parm_add(&blk, UCSET_SERVREQ, 3, 1, 1);
    add_dlink(&blk, b);
    // Each byte is tested on its own, so with 4 bytes the interpreter entry is left out while TID
    // and USID still go in.
    add_byte(&blk, b, 4, UCIS_SET_SERVREQ, UCIS_PARM_SERVREQ_INTERPRETER);
    add_byte(&blk, b, 3, UCIS_SET_SERVREQ, UCIS_PARM_SERVREQ_TID);
    add_byte(&blk, b, 2, UCIS_SET_SERVREQ, UCIS_PARM_SERVREQ_USID);
    return blk;
}

UCParmBlk *nack_block(const void *data, int len) {
    Bytes b{static_cast<const unsigned char *>(data), len};
    UCParmBlk *blk = nullptr;
    if (!b.d || len <= 0)
        return nullptr;
    // Added before the bytes are looked at, so even a one-byte event gives this entry and the
    // SAPI; the cause needs a third byte.
    parm_add(&blk, UCSET_SERVREQ, 3, 1, 0);
    add_dlink(&blk, b);
    add_byte(&blk, b, 2, UCIS_SET_SERVREQ, UCIS_PARM_SERVREQ_CAUSE);
    return blk;
}

}  // namespace ucis
