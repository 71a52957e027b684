// The ring count a channel answers after (told to the firmware, then kept by
// the driver) and the digit-buffer mode (told to the firmware, kept in the
// attribute record).
#include "fwcodes.h"
#include "vc_core.h"

namespace {
constexpr int kCyclicFlag = 3, kTruncFlag = 2;
}  // namespace

extern "C" {

int vc_setrings(int dev, unsigned int nrings) {
    vcx::EntryGuard g(dev, "vc_setrings");
    if (g.forward(QN5_vc_setrings, nrings))
        return g.result();
    if (!_kq_claim(dev, VC_KEY_EXTATTR))
        return g.fail();
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1)
        return g.fail();
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 0, 0);
    cmd[KVD_CMD] = vcx::CMD_SETRINGS;
    vcx::put_u16le(cmd, KVD_CMD + 1, static_cast<uint16_t>(nrings));
    if (vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1)
        return g.fail();
    // The driver refusing the count is a failure too.
    return g.ret(vc_set_ringcnt(dev, nrings) == 0 ? 0 : -1);
}

int vc_setdigbuf(int dev, int mode) {
    vcx::EntryGuard g(dev, "vc_setdigbuf");
    if (g.forward(QN5_vc_setdigbuf, mode))
        return g.result();
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (!attr) {
        errno = ENOMEM;
        return g.fail();
    }
    int r;
    if (mode == VC_DIGCYCLIC)
        r = vc_initdigbuf(dev, kCyclicFlag);
    else if (mode == VC_DIGTRUNC)
        r = vc_initdigbuf(dev, kTruncFlag);
    else
        return g.fail(EVC_BADPARM);
    if (r == 0)
        attr->digbufmode = static_cast<unsigned short>(mode);
    return g.ret(r);
}
}
