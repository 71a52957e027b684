// Arbitrary inbound driver messages through the trunk library's dispatch,
// reply decoder and event decoder, against a bound board and time slot
// whose records the input also sets up (the reply destination and its
// size, the conference table, the table updates). Writes to the driver are
// replaced here, so nothing leaves the process.
//
// Input: 6 bytes of set-up, then the control part and the data part.
//   0 bits: 1 destination on the board, 2 on the time slot, 4 conference
//     table, 8 table updates posted, 16 force the handle to the board,
//     32 force it to the time slot
//   1-2 destination size (1..1024)  3 control length (253+: absent)
//   4-5 data length (0xFFFF: absent)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "../inbound_message.h"

#include "kql.h"
#include "kvos.h"
#include "ntk.h"

extern "C" int putmsg(int, const struct strbuf *, const struct strbuf *, int) { return 0; }

namespace {

constexpr unsigned kHandles[2] = {7, 8};

struct Dev {
    int ddd = 0;
    NTK_DEVSTRUCT *devp = nullptr;
};

struct World {
    Dev dev[2];
    unsigned char dest[1024];
    unsigned char ctbl[192];
};

World &world() {
    static World *w = [] {
        World *n = new World();
        ntk_gblctl.ntk_fd = 1000;
        ntk_gblctl.ntk_ddd = 1;
        for (int i = 0; i < 2; ++i) {
            unsigned h = kHandles[i];
            Dev &d = n->dev[i];
            d.devp = new NTK_DEVSTRUCT();
            d.devp->dv_handle = h;
            d.devp->dv_extattr = static_cast<NTK_EXTATTR *>(std::calloc(1, sizeof(NTK_EXTATTR)));
            d.devp->dv_extattr->devtype = i == 0 ? TK_NTKBD : TK_NTKTS;
            d.ddd = _kq_regdev(static_cast<int>(h));
            _kq_deposit(d.ddd, NTK_KEY_EXTATTR, d.devp->dv_extattr);
            _kq_regseterr(d.ddd, ntk_set_lasterr);
            ntk_handle[h].ntk_ddd = d.ddd;
            ntk_handle[h].ntk_devp = d.devp;
            ntk_handle[h].ntk_flags = NTK_BOUND;
        }
        return n;
    }();
    return *w;
}

unsigned u16(const uint8_t *p) { return p[0] | (p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6)
        return 0;
    World &w = world();
    size_t destsz = 1 + u16(data + 1) % sizeof w.dest;
    for (int i = 0; i < 2; ++i) {
        NTK_DEVSTRUCT *d = w.dev[i].devp;
        if (data[0] & (1 << i))
            kvrn::drvmsg::dest_set(d->dv_parm, w.dest, destsz);
        else
            kvrn::drvmsg::dest_clear(d->dv_parm);
    }
    w.dev[0].devp->dv_dptr = (data[0] & 4) ? w.ctbl : nullptr;
    CTblUpdate = (data[0] & 8) ? 1 : 0;

    InboundMessage m(data + 6, size - 6, data[3], u16(data + 4), NTK_BUFSZ);
    if (data[0] & 0x30)
        m.set_handle(kHandles[(data[0] & 0x10) ? 0 : 1]);
    m.parts(NTK_BUFSZ);
    _ntk_dispatch(ntk_gblctl.ntk_ddd, &m.c, &m.d);
    for (Dev &dv : w.dev)
        kvrn::drvmsg::dest_clear(dv.devp->dv_parm);
    w.dev[0].devp->dv_dptr = nullptr;
    while (kq_waitevt(0) != -1)
        _kq_remevt();
    return 0;
}
