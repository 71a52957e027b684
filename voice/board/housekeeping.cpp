// Two driver housekeeping commands of a device: the board reset (0x2006),
// which also forgets the device's recorded error code, and the stop set-up
// (0x2007), whose 16-byte block belongs to the driver and is passed unread.
#include <cerrno>

#include "vc_core.h"
#include "vcxx_chan.h"

namespace {
constexpr int kStopBlockSz = 16;
}

extern "C" {

int _vc_bdreset(int dev) {
    vcx::EntryGuard g(dev, "_vc_bdreset");
    if (vc_set_lasterr(dev, EVC_SYSTEM) != 0)
        return g.fail();
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (attr)
        attr->errorcode = 0;
    unsigned u = static_cast<unsigned>(h);
    if (!vcx::cmdbuf(u, 0)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_BDRESET, u, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_BDRESET, 0);
    return g.ret(vcx::await_cmd(dev, cmd, nullptr, 0, MC_BDRESET, vc_error_type(cmd)));
}

int _vc_setstop(int dev, void *dsp) {
    vcx::EntryGuard g(dev, "_vc_setstop");
    vc_set_lasterr(dev, EVC_SYSTEM);
    // The block is copied to the device's data buffer: without one nothing is sent.
    if (!dsp)
        return g.fail(EVC_BADPARM);
    int h = vcx::claim_bufs(dev, 0, true);
    if (h == -1)
        return g.fail();
    unsigned u = static_cast<unsigned>(h);
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_SETSTOP, u, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_SETSTOP, 0);
    unsigned char *data = vcx::udata(u);
    std::memcpy(data, dsp, kStopBlockSz);
    return g.ret(vcx::await_cmd(dev, cmd, data, kStopBlockSz, MC_SETSTOP, VCEV_BDERROR));
}
}
