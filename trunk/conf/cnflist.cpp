// The party list of a conference, which the board sends in parts: 12-party
// continuations and a last part. The list is assembled in the call's own
// buffer and unpacked into the caller's records only when it is whole and
// no longer than MAXPTY_CNFLIST parties, so nothing is written past the
// caller's array.
#include <cerrno>

#include "lq.h"

using namespace tki;
using namespace tki::lq;

extern "C" int nlq_getcnflist(int dev, int confID, int *numpty, LQ_CDT *cdt) {
    Entry tr(dev, "nlq_getcnflist");
    tr_args(dev, "confID %d", confID);
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    if (!numpty || !cdt) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    *numpty = 0;
    Buf b;
    if (!b.p)
        return tr.ret(-1);
    b.p[0] = 1;  // the running offset of the parts
    Cmd c{MTT_GETCNFLST};
    c.params[2] = 1;
    put16(c, 4, static_cast<unsigned>(confID));
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.more = {kKindMore, 0x200 + MTT_GETCNFMORE};
    c.answer = 0x200 + MTT_GETCNFLST;
    c.place = b.p;
    c.size = NTK_BUFSZ;
    if (send(dev, d, c) == -1)
        return tr.ret(-1);
    int total = b.p[0];
    if (total > MAXPTY_CNFLIST) {
        tr_error(dev, "nlq_getcnflist: %d parties, more than %d", total, MAXPTY_CNFLIST);
        ntk_set_lasterr(dev, E_LQINVPTYCNT);
        return tr.ret(-1);
    }
    for (int i = 0; i < total; ++i)
        unpack(b.p + 1 + 4 * i, cdt[i]);
    *numpty = total;
    return tr.ret(0);
}
