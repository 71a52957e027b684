// Extended connections of shared-stream station boards (a station bridged
// into another party's connection) and the bus time slots a board
// allocates to a resource type. The slot password is the caller's value,
// carried to the board unchanged.
#include <cerrno>
#include <cstring>

#include "kvbytes.h"
#include "lq.h"

using namespace tki;
using namespace tki::lq;

namespace {

// Shared path for commands that need only an open board. The entry guard is built first, so a
// board that board_op refuses is also reported through tr.ret.
int board_cmd(int dev, const char *fn, Cmd c, unsigned char *buf = nullptr) {
    Entry tr(dev, fn);
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    return tr.ret(send(dev, d, c, buf));
}

}  // namespace

extern "C" {

// cdt must point to two entries, since both are packed into the request. The second one is also an
// output, as its chan_attr is overwritten from the reply.
int nlq_estxtdcon(int dev, LQ_CDT *cdt, int *xid) {
    Entry tr(dev, "nlq_estxtdcon");
    if (!board_kind(dev))
        return tr.ret(-1);
    if (!cdt || !xid) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        errno = EINVAL;
        return tr.ret(-1);
    }
    if (cdt[0].chan_sel == 1) {
        ntk_set_lasterr(dev, E_LQINVPTYTYPE);
        return tr.ret(-1);
    }
    NTK_DEVSTRUCT *d = board_op(dev);
    Buf b(d);
    if (!b.p)
        return tr.ret(-1);
    // Each entry packs into four bytes, the second starting at byte 4, which makes up the datasz
    // of 8 set below.
    if (!pack(dev, cdt[0], b.p) || !pack(dev, cdt[1], b.p + 4))
        return tr.ret(-1);
    Cmd c{MTT_ESTXTDX};
    c.params[1] = 1;
    c.params[2] = 1;
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.datasz = 8;
    c.place = b.p;
    c.size = NTK_BUFSZ;
    // The buffer is also where the reply leaves its two values.
    int rc = send(dev, d, c, b.p);
    // The reply holds two little-endian words, the attribute and then the connection id. Bytes 05
    // 00 12 00 give chan_attr 5 and *xid 0x12.
    cdt[1].chan_attr = kvrn::get_u16le(b.p, 0);
    *xid = kvrn::get_u16le(b.p, 2);
    return tr.ret(rc);
}

int nlq_delxtdcon(int dev, int xid) {
    Cmd c{MTT_DELXTDX};
    c.params[2] = 1;
    // The connection id goes in at position 4, the same place nlq_chgxtder uses.
    put16(c, 4, static_cast<unsigned>(xid));
    c.b7 = 0xFF;
    c.err = kBoardErr;
    return board_cmd(dev, "nlq_delxtdcon", c);
}

int nlq_chgxtder(int dev, int xid, LQ_CDT *cdt) {
    Entry tr(dev, "nlq_chgxtder");
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    if (!cdt) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    Buf b;
    if (!b.p)
        return tr.ret(-1);
    // The new attribute takes one byte, the last of the four data bytes sent. The connection it
    // applies to is named in the command's parameters and not in the data.
    b.p[3] = static_cast<unsigned char>(cdt->chan_attr);
    Cmd c{MTT_CHGXTDX};
    put16(c, 4, static_cast<unsigned>(xid));
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.datasz = 4;
    return tr.ret(send(dev, d, c, b.p));
}

int nlq_alloctslot(int dev, int numts, int basets, int type, unsigned short passwd) {
    Entry tr(dev, "nlq_alloctslot");
    tr_args(dev, "numts %d basets %d type %d passwd 0x%x", numts, basets, type, passwd);
    NTK_DEVSTRUCT *d = board_op(dev);
    Buf b(d);
    if (!b.p)
        return tr.ret(-1);
    // The count travels as the two data bytes, low byte first, so 24 is sent as 18 00. The base
    // slot, type and password go in the command's parameters instead.
    kvrn::put_u16le(b.p, 0, static_cast<std::uint16_t>(numts));
    Cmd c{MTT_ALLOCTTS};
    put16(c, 1, static_cast<unsigned>(basets));
    c.params[2] = static_cast<unsigned char>(type);
    put16(c, 4, passwd);
    c.datasz = 2;
    return tr.ret(send(dev, d, c, b.p));
}

int nlq_unalloctslot(int dev, int type, unsigned short passwd) {
    Entry tr(dev, "nlq_unalloctslot");
    tr_args(dev, "type %d passwd 0x%x", type, passwd);
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    Cmd c{MTT_UALLOCTTS};
    // Type and password sit where nlq_alloctslot puts them. No count or base slot is sent, so the
    // request names what to free by type and password alone.
    c.params[2] = static_cast<unsigned char>(type);
    put16(c, 4, passwd);
    return tr.ret(send(dev, d, c));
}

int nlq_gettsreq(int dev, int type, unsigned short *numtsp) {
    Entry tr(dev, "nlq_gettsreq");
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    Cmd c{MTT_GETTSREQ};
    put16(c, 1, static_cast<unsigned>(type) & 0xFF);
    c.place = numtsp;
    // A null numtsp is accepted here, and the reply size drops to 0 to match the missing
    // destination.
    c.size = numtsp ? sizeof *numtsp : 0;
    return tr.ret(send(dev, d, c));
}
}
