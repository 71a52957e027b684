// The two event-mask messages of the open path: the firmware event-enable
// word of a channel (vc_setien, not awaited) and the driver-level event mask
// (vc_sendmask, a 132-byte block of zeros, awaited).
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"

namespace {
constexpr int kMaskBlockSz = 132;
}

extern "C" {

int vc_setien(int dev, unsigned short ien) {
    vcx::EntryGuard g(dev, "vc_setien");
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    if (!devp) {
        errno = EINVAL;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 0, 0);
    cmd[KVD_CMD] = vcx::CMD_SETIEN;
    vcx::put_u16le(cmd, KVD_CMD + 1, ien);
    int r = vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1 ? -1 : 0;
    vc_putfreecmd(cmd);
    if (r == 0)
        devp->dv_ienable = ien;
    return g.ret(r);
}

int vc_sendmask(int dev, unsigned int mask) {
    vcx::EntryGuard g(dev, "vc_sendmask");
    (void)mask;  // the block sent is all zeros whatever the mask
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, true);
    if (h == -1)
        return g.fail();
    unsigned char *data = vcx::udata(static_cast<unsigned>(h));
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_EVTMASK, static_cast<unsigned>(h), 0, 0);
    std::memset(data, 0, kMaskBlockSz);
    return g.ret(vcx::await_cmd(dev, cmd, data, kMaskBlockSz, MC_EVTMASK, vc_error_type(cmd)));
}
}
