// The driver keeps each device's state. _vc_state is the claim primitive (an
// atomic test-and-set in the driver over all processes); _vc_setidlestate
// gives a channel back (vcx::give_back after a failed operation, keeping its
// last error); _vc_getopencnt reads the driver's open count.
#include <cerrno>

#include "vc_core.h"

namespace {
constexpr int kStateDataSz = 8;
constexpr int kOpenCntDataSz = 4;
}  // namespace

extern "C" {

int _vc_state(int dev, unsigned short idlestate, unsigned short newstate, unsigned short *prevstatep) {
    if (vc_set_lasterr(dev, EVC_SYSTEM) != 0)
        return -1;
    int h = vcx::claim_bufs(dev, 2, true);
    if (h == -1)
        return -1;
    unsigned u = static_cast<unsigned>(h);
    VC_DEVSTRUCT *devp = vc_handle[u].vc_devp;
    // The state request travels in the state buffer so a state query can be
    // built while a command of the device is outstanding.
    unsigned char *cmd = vc_getfreestatecmd(MT_DRVCMD, MC_STATE, u, 0, 0);
    unsigned char *data = vcx::udata(u);
    std::memset(data, 0, kStateDataSz);
    vcx::put_u16le(data, 0, idlestate);
    vcx::put_u16le(data, 2, newstate);
    _vc_setparmdest(devp, prevstatep, sizeof *prevstatep);
    // The board-level error event only: a query made while another operation
    // of the channel runs (the stop's polling) must not take that
    // operation's channel error event.
    int r = vcx::await_cmd(dev, cmd, data, kStateDataSz, MC_STATE, VCEV_BDERROR);
    _vc_clrparmdest(devp);
    if (r == 0)
        vc_set_lasterr(dev, 0);
    return r;
}

int _vc_setidlestate(int dev, unsigned short state) {
    int h = kq_claimdev(dev);
    if (h == -1) {
        vc_set_lasterr(dev, EVC_BADPARM);
        errno = EINVAL;
        return -1;
    }
    if (!vcx::udata(static_cast<unsigned>(h)) || !vcx::cmdbuf(static_cast<unsigned>(h), 0)) {
        vc_set_lasterr(dev, EVC_SYSTEM);
        errno = ENOMEM;
        return -1;
    }
    // Built on the stack: this message is also sent from the runtime's thread
    // while an application thread may be using the device's buffers.
    unsigned char cmd[KV_DRVCMD_SZ];
    vcx::drvmsg::put_header(cmd, MT_DRVCMD, MC_IDLESTATE, static_cast<unsigned>(h), 0, 0);
    unsigned char data[kStateDataSz] = {};
    vcx::put_u16le(data, 0, state);
    if (vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, data, kStateDataSz) == -1) {
        vc_set_lasterr(dev, EVC_SYSTEM);
        errno = EIO;
        return -1;
    }
    return 0;
}

int _vc_getopencnt(int dev, unsigned int *countp) {
    if (vc_set_lasterr(dev, EVC_SYSTEM) != 0)
        return -1;
    int h = vcx::claim_bufs(dev, 0, true);
    if (h == -1)
        return -1;
    unsigned u = static_cast<unsigned>(h);
    VC_DEVSTRUCT *devp = vc_handle[u].vc_devp;
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_OPENCNT, u, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_OPENCNT, 0);
    long errevt = vc_error_type(cmd);
    _vc_setparmdest(devp, countp, sizeof *countp);
    int r = vcx::await_cmd(dev, cmd, vcx::udata(u), kOpenCntDataSz, MC_OPENCNT, errevt);
    _vc_clrparmdest(devp);
    if (r == 0)
        vc_set_lasterr(dev, 0);
    return r;
}
}

namespace vcx {

void give_back(int dev) {
    op_end(dev);
    VC_EXTATTR *a = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    unsigned int failure = a ? a->lasterr : 0;
    _vc_setidlestate(dev, CS_IDLE);
    if (a)
        a->lasterr = failure;
}

}  // namespace vcx
