// Arbitrary inbound driver messages through the trunk library's dispatch,
// reply decoder and event decoder, against a bound board and time slot
// whose records the input also sets up (the reply destination and its
// size, the conference table, the table updates); or, as the old driver's
// node holds them, through that family's event fetcher on an open device.
// Writes to the driver are replaced here, so nothing leaves the process.
//
// Input: 6 bytes of set-up, then the control part and the data part.
//   0 bits: 1 destination on the board, 2 on the time slot, 4 conference
//     table, 8 table updates posted, 16 force the handle to the board,
//     32 force it to the time slot, 64 the message is read from the old
//     driver's node instead (the other bits then unused), 128 the
//     destination is a party list whose running offset is byte 1
//   1-2 destination size (1..1024)  3 control length (253+: absent)
//   4-5 data length (0xFFFF: absent)
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <vector>

#include "../inbound_message.h"

#include "kql.h"
#include "kvos.h"
#include "ntk.h"
#include "tki_otk.h"

extern "C" int putmsg(int, const struct strbuf *, const struct strbuf *, int) { return 0; }

namespace {

// The old driver's node: getmsg on it reads the input's message.
constexpr int kOldNode = 2000;
const InboundMessage *g_node_msg = nullptr;

// One part as getmsg gives it: cut to maxlen, -1 when absent.
int read_part(struct strbuf *into, const std::vector<char> &part, bool absent) {
    if (!into)
        return 0;
    if (absent) {
        into->len = -1;
        return 0;
    }
    size_t n = part.size() < static_cast<size_t>(into->maxlen) ? part.size() : static_cast<size_t>(into->maxlen);
    if (n)
        std::memcpy(into->buf, part.data(), n);
    into->len = static_cast<int>(n);
    return n < part.size() ? 1 : 0;
}

}  // namespace

extern "C" int getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp) {
    if (fd != kOldNode) {
        using Fn = int (*)(int, struct strbuf *, struct strbuf *, int *);
        static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getmsg"));
        if (!next) {
            errno = EAGAIN;
            return -1;
        }
        return next(fd, ctl, data, flagsp);
    }
    if (!g_node_msg) {
        errno = EAGAIN;
        return -1;
    }
    int more = read_part(ctl, g_node_msg->ctl, g_node_msg->ctl_absent) ? MORECTL : 0;
    more |= read_part(data, g_node_msg->dat, g_node_msg->data_absent) ? MOREDATA : 0;
    g_node_msg = nullptr;
    return more;
}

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
    DV_DEVSTRUCT old{};
    DV_ATTR old_attr{};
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
        // An open device of the old driver, its handle a runtime descriptor.
        n->old.dv_fd = kOldNode;
        n->old.dv_stdattr = &n->old_attr;
        n->old.dv_getevt = tk_getevt;
        n->old.dv_handle = _kq_regdev(kOldNode);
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
    if (data[0] & 0x40) {
        // Up to twice what the fetcher reads, so that cut parts occur too.
        InboundMessage m(data + 6, size - 6, data[3], u16(data + 4), 2 * 48);
        g_node_msg = &m;
        if (EV_EBLK *b = tk_getevt(&w.old)) {
            if (b->ev_len > sizeof b->ev_data)
                std::free(b->ev_datap);
            std::free(b);
        }
        g_node_msg = nullptr;
        while (kq_waitevt(0) != -1)
            _kq_remevt();
        return 0;
    }
    size_t destsz = 1 + u16(data + 1) % sizeof w.dest;
    if (data[0] & 0x80)
        w.dest[0] = data[1];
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
