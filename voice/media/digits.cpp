// Digit collection: the channel is claimed for collecting, its terminations
// are sent, and the collect command ends with event 131 once the reply
// decoding has filled the caller's digit buffer. A synchronous collection
// withdraws the buffer from the device on every exit, so no later reply can
// write into storage the caller has taken back.
#include "fwcodes.h"
#include "vc_core.h"

namespace {

constexpr unsigned char kNoDigit = 0xFF;

// Counts the digits of a finished collection (see the two callers).
using Count = int (*)(const void *buf);

int count_digit(const void *buf) {
    const DV_DIGIT *d = static_cast<const DV_DIGIT *>(buf);
    int i = 0;
    while (i < DG_MAXDIGS && static_cast<unsigned char>(d->dg_type[i]) != kNoDigit)
        ++i;
    return i + 1;  // the number of digits plus one
}

// The number the decoding left (digits stored, 1 for none) bounds the count,
// read through a copy of the type pointer.
int count_digitex(const void *buf) {
    const DV_DIGITEX *x = static_cast<const DV_DIGITEX *>(buf);
    const char *types = x->dg_typep;
    int i = 0;
    while (i < x->numdigits - 1 && static_cast<unsigned char>(types[i]) != kNoDigit)
        ++i;
    return i + 1;
}

int collect(vcx::EntryGuard &g, int dev, DV_TPT *tptp, void *buf, unsigned type, unsigned short mode, Count count) {
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::chan_record(g, dev, &h);
    if (!devp)
        return -1;
    VC_EXTATTR *attr = vcx::attr_of(devp);
    if (!attr)
        return g.fail();
    vc_set_lasterr(dev, 0);
    unsigned short prev = 0;
    if (_vc_state(dev, CS_IDLE, CS_GETDIGITS, &prev) < 0)
        return g.fail();
    if (prev != CS_IDLE)
        return g.fail(EVC_BUSY);
    bool async = mode >= EV_ASYNC;
    auto give_back = [&] {
        if (!async)
            attr->digbufp = nullptr;
        vcx::give_back(dev);
        return g.fail();
    };
    if (vc_set_term(devp, tptp) == -1)
        return give_back();
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return give_back();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 1, 0);
    vcx::put_u16le(cmd, KVD_WORD10, 2);
    vc_setreply(cmd, 0, RL_KIND_LONG, KV_DIGITS, 1);
    cmd[KVD_CMD] = vcx::CMD_GETDIGITS;
    attr->digbufp = buf;
    attr->digbuftype = type;
    long errevt = vc_error_type(cmd);
    EV_EBLK eb{};
    vcx::op_begin(dev, errevt, VCEV_GETDIG);
    int r = _vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0, dev, 0, VCEV_GETDIG, errevt, -1, &eb, 0,
                          async ? EV_ASYNC : 0);
    if (r == -1)
        return give_back();
    if (async) {
        vc_set_lasterr(dev, 0);
        return g.ret(0);
    }
    vcx::free_evdata(&eb);
    attr->digbufp = nullptr;
    if (eb.ev_event == static_cast<unsigned>(errevt))
        return give_back();
    vc_set_lasterr(dev, 0);
    return g.ret(count(buf));
}

}  // namespace

extern "C" {

int vc_getdig(int dev, DV_TPT *tptp, DV_DIGIT *digbufp, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_getdig");
    if (g.forward(QN5_vc_getdig, tptp, digbufp, mode))
        return g.result();
    // Without a buffer the completion could never be stored.
    if (!digbufp)
        return g.fail(EVC_BADPARM);
    return collect(g, dev, tptp, digbufp, TYPE_DV_DIGIT, mode, count_digit);
}

int vc_getdigEx(int dev, DV_TPT *tptp, DV_DIGITEX *digbufp, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_getdigEx");
    if (g.forward(QN5_vc_getdigEx, tptp, digbufp, mode))
        return g.result();
    // The decoding stores into both arrays up to the capacity.
    if (!digbufp || !digbufp->dg_valuep || !digbufp->dg_typep || digbufp->numdigits < 0)
        return g.fail(EVC_BADPARM);
    return collect(g, dev, tptp, digbufp, TYPE_DV_DIGITEX, mode, count_digitex);
}
}
