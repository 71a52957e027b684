// The transfer-table entry points: vc_play and vc_rec take coding and rate
// from mode bits (the rate from the channel when no rate bit is given),
// vc_playiottdata and vc_reciottdata from a data-format block.
#include "engine.h"

namespace {

constexpr unsigned kRate8k = 0x4000;
constexpr unsigned kRate6k = 0x2000;
constexpr unsigned kTxRx = 0x0800;
constexpr unsigned kFff = 0x0200;
constexpr unsigned kMulaw = 0x0100;
constexpr unsigned kRaw = 0x0080;
constexpr unsigned kRecSlot = 0x0040;
constexpr unsigned kAlaw = 0x0020;
constexpr unsigned kPlayRateParm = 0x21000E01;
constexpr unsigned kRecRateParm = 0x21000E02;
constexpr int kRateSplitHz = 7000;

// The rate code of the mode's rate bits (cleared), else of the channel's
// rate parameter; false when the parameter cannot be read.
bool choose_rate(int dev, unsigned &mode, unsigned parm, unsigned &rate) {
    if (mode & kRate6k) {
        rate = DRT_6KHZ;
        mode &= ~kRate6k;  // 0x4000, when also given, stays
    } else if (mode & kRate8k) {
        rate = DRT_8KHZ;
        mode &= ~kRate8k;
    } else {
        int hz = 0;
        if (vc_getparm(dev, parm, &hz) != 0)
            return false;
        rate = hz > kRateSplitHz ? DRT_8KHZ : DRT_6KHZ;
    }
    return true;
}

void set_coding(VC_XPB &x, unsigned coding, unsigned bits) {
    x.wDataFormat = static_cast<unsigned short>(coding);
    x.wBitsPerSample = static_cast<unsigned short>(bits);
}

}  // namespace

extern "C" {

int vc_playiottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_playiottdata");
    if (g.forward(QN5_vc_playiottdata, iotp, tptp, xpbp, mode))
        return g.result();
    return g.ret(__vc_playiottdata(devd, iotp, tptp, xpbp, mode, 0));
}

int vc_reciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_reciottdata");
    if (g.forward(QN5_vc_reciottdata, iotp, tptp, xpbp, mode))
        return g.result();
    return g.ret(vc_mreciottdata(devd, iotp, tptp, xpbp, mode, nullptr));
}

int vc_play(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_play");
    if (g.forward(QN5_vc_play, iotp, tptp, mode))
        return g.result();
    unsigned m = mode;
    unsigned rate = 0;
    if (!choose_rate(devd, m, kPlayRateParm, rate))
        return g.fail();
    VC_XPB x{FILE_FORMAT_VOX, 0, 0, 0, 0};
    set_coding(x, DATA_FORMAT_ADPCM_4BIT, 4);
    if (m & kAlaw) {
        set_coding(x, DATA_FORMAT_ALAW, 8);
        m &= ~(kAlaw | kMulaw);
    } else if (m & kMulaw) {
        set_coding(x, DATA_FORMAT_MULAW, 8);
        m &= ~kMulaw;
    }
    if (m & kRaw)
        rate = DRT_6KHZ;
    x.nSamplesPerSec = rate;
    return g.ret(vc_playiottdata(devd, iotp, tptp, &x, static_cast<unsigned short>(m)));
}

int vc_rec(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_rec");
    if (g.forward(QN5_vc_rec, iotp, tptp, mode))
        return g.result();
    unsigned m = mode;
    unsigned rate = 0;
    // A failed read of the rate leaves the channel as it is: it may belong
    // to another operation.
    if (!choose_rate(devd, m, kRecRateParm, rate))
        return g.fail();
    if (m & kTxRx)
        m = (m & ~kTxRx) | kRate6k;
    VC_XPB x{FILE_FORMAT_VOX, 0, 0, 0, 0};
    switch (m & (kFff | kMulaw | kAlaw)) {
    case kAlaw:
    case kAlaw | kMulaw:
        set_coding(x, DATA_FORMAT_ALAW, 8);
        m &= ~(kAlaw | kMulaw);
        break;
    case kMulaw:
        set_coding(x, DATA_FORMAT_MULAW, 8);
        m &= ~kMulaw;
        break;
    case kFff:
        set_coding(x, DATA_FORMAT_FFF, 4);
        m &= ~kFff;
        break;
    default:
        set_coding(x, DATA_FORMAT_ADPCM_4BIT, 4);
        m &= ~(kFff | kMulaw | kAlaw);
        break;
    }
    if (m & kRecSlot)
        m = (m & ~kRecSlot) | kAlaw;
    x.nSamplesPerSec = rate;
    return g.ret(vc_reciottdata(devd, iotp, tptp, &x, static_cast<unsigned short>(m)));
}
}
