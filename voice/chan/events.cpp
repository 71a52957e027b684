// Call-status events of a channel: the event mask that chooses which line
// happenings the firmware reports (the enable word), the driver's event-mask
// block of a device, and the synchronous wait for one call-status event.
#include <cerrno>

#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

// Event-mask bits and the enable-word bits they set, tested from the lowest.
struct MaskBit {
    unsigned mask;
    unsigned short enable;
    int digflag;  // 0, or the digit-buffer set-up that must succeed first
};
const MaskBit kMaskBits[] = {
    {0x1, 0x10, 0},    {0x2, 0x40, 0}, {0x4, 0x80, 0},  {0x8, 0x400, 0},     {0x10, 0x8, 0},      {0x20, 0x800, 0},
    {0x40, 0x1000, 0}, {0x80, 0x4, 1}, {0x100, 0x4, 3}, {0x1000, 0x6000, 0}, {0x80000, 0x200, 0},
};
constexpr unsigned kDigitBufferBits = 0x80 | 0x100;
constexpr unsigned short kKeptBits = 0x9327;
constexpr unsigned kDriverMask = 6;
constexpr int kToneExtra = VC_CSTREC_SZ - static_cast<int>(sizeof(VC_CST));

}  // namespace

extern "C" {

int vc_setevtmsk(int dev, unsigned int evtmask) {
    vcx::EntryGuard g(dev, "vc_setevtmsk");
    if (g.forward(QN5_vc_setevtmsk, evtmask))
        return g.result();
    if ((evtmask & kDigitBufferBits) && ATVC_STATE(dev) != CS_IDLE)
        return g.fail(EVC_BUSY);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::chan_record(g, dev, &h);
    if (!devp)
        return -1;
    unsigned short bits = 0;
    for (const MaskBit &b : kMaskBits) {
        if (!(evtmask & b.mask))
            continue;
        if (b.digflag && vc_initdigbuf(dev, b.digflag) == -1)
            return g.fail(EVC_BADPARM);
        bits = static_cast<unsigned short>(bits | b.enable);
    }
    if (vc_sendmask(dev, kDriverMask) < 0) {
        errno = EINVAL;
        return g.fail();
    }
    unsigned short word = static_cast<unsigned short>((devp->dv_ienable & kKeptBits) | bits);
    if (vc_setien(dev, word) < 0) {
        devp->dv_ienable = word;
        errno = EINVAL;
        return g.fail();
    }
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_getevtmsk(int dev, void *maskp) {
    vcx::EntryGuard g(dev, "vc_getevtmsk");
    // The driver's block lands in maskp: without one there is nowhere to put it.
    if (!maskp)
        return g.fail(EVC_BADPARM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = g.claim(&h);
    if (!devp)
        return -1;
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return g.fail(EVC_SYSTEM);
    }
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_GETEVTMASK, h, 0, 0);
    unsigned char *block = static_cast<unsigned char *>(maskp);
    int r =
        vcx::await_into(dev, devp, block, VC_EVTMASK_SZ, cmd, block, VC_EVTMASK_SZ, MC_GETEVTMASK, vc_error_type(cmd));
    if (r == 0)
        vc_set_lasterr(dev, 0);
    return g.ret(r);
}

int vc_getevt(int dev, VC_CST *cstp, int timeout) {
    vcx::EntryGuard g(dev, "vc_getevt");
    if (g.forward(QN5_vc_getevt, cstp, timeout))
        return g.result();
    if (!is_chan(dev) || !cstp)
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = g.claim(&h);
    if (!devp)
        return -1;
    long limit = timeout == -1 ? -1 : static_cast<long>(timeout) * 1000;
    devp->dv_evtstate = CS_GETEVENT;
    EV_EBLK eb{};
    long left = _vc_sync(dev, 1, VCEV_CST, VCEV_BDERROR, limit, &eb);
    devp->dv_evtstate = CS_IDLE;
    if (left == -2)
        return g.fail();
    if (left == -1 && limit != -1)
        return g.fail(EVC_TIMEOUT);
    if (eb.ev_event == VCEV_BDERROR) {
        vcx::free_evdata(&eb);
        return g.fail();
    }
    if (eb.ev_len < sizeof(VC_CST)) {
        vcx::free_evdata(&eb);
        return g.fail();
    }
    const unsigned char *p = eb.ev_len > 8 ? static_cast<const unsigned char *>(eb.ev_datap) : eb.ev_data;
    cstp->cst_event = static_cast<unsigned short>(vcx::get_u16le(p, 0));
    cstp->cst_data = static_cast<unsigned short>(vcx::get_u16le(p, 2));
    if (cstp->cst_event == DE_TONEON || cstp->cst_event == DE_TONEOFF) {
        // The 12 bytes after the record, as far as the event carries them.
        unsigned char *rest = reinterpret_cast<unsigned char *>(cstp) + sizeof(VC_CST);
        int have = static_cast<int>(eb.ev_len) - static_cast<int>(sizeof(VC_CST));
        int n = have < kToneExtra ? have : kToneExtra;
        std::memset(rest, 0, kToneExtra);
        std::memcpy(rest, p + sizeof(VC_CST), static_cast<std::size_t>(n));
    }
    vcx::free_evdata(&eb);
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}
}
