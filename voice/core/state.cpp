// The driver keeps each device's state. _vc_state is the claim primitive (an
// atomic test-and-set in the driver over all processes); _vc_setidlestate
// gives a channel back; _vc_getopencnt reads the driver's open count.
#include <cerrno>

#include "vc_core.h"

namespace {
constexpr int kStateDataSz = 8;
constexpr int kOpenCntDataSz = 4;
}  // namespace

extern "C" {

int _vc_state(int dev, unsigned short idlestate, unsigned short newstate, unsigned short *prevstatep) {
    if (vc_set_lasterr(dev, EVC_SYSTEM) != 0) return -1;
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    if (!devp) {
        errno = EINVAL;
        return -1;
    }
    unsigned char *data = vcx::udata(h);
    if (!data || !vcx::cmdbuf(h, 2)) {
        errno = ENOMEM;
        return -1;
    }
    unsigned char *cmd = vc_getfreestatecmd(MT_DRVCMD, MC_STATE, h, 0, 0);
    // The state request travels in its own buffer so a state query can be
    // built while a command of the device is outstanding.
    unsigned char req[kStateDataSz] = {};
    vcx::put_u16le(req, 0, idlestate);
    vcx::put_u16le(req, 2, newstate);
    std::memcpy(data, req, sizeof req);
    _vc_setparmdest(devp, prevstatep, sizeof *prevstatep);
    EV_EBLK eb;
    // Awaits the error event the decoder posts for this command, so a refusal
    // ends the claim at once with the driver's code.
    long errevt = vc_error_type(cmd);
    int r = _vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, data, kStateDataSz, dev, 1, MC_STATE, errevt, -1, &eb,
                          1, 0);
    _vc_clrparmdest(devp);
    if (r == 0) {
        vcx::free_evdata(&eb);
        if (eb.ev_event == MC_STATE)
            vc_set_lasterr(dev, 0);
        else
            r = -1;
    }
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
    vcx::clear_header(cmd, MT_DRVCMD, MC_IDLESTATE, static_cast<unsigned>(h), 0, 0);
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
    if (vc_set_lasterr(dev, EVC_SYSTEM) != 0) return -1;
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    if (!devp) {
        errno = EINVAL;
        return -1;
    }
    unsigned char *data = vcx::udata(h);
    if (!data || !vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return -1;
    }
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_OPENCNT, h, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_OPENCNT, 0);
    long errevt = vc_error_type(cmd);
    _vc_setparmdest(devp, countp, sizeof *countp);
    EV_EBLK eb;
    int r = _vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, data, kOpenCntDataSz, dev, 1, MC_OPENCNT, errevt, -1,
                          &eb, 1, 0);
    _vc_clrparmdest(devp);
    if (r == 0) {
        vcx::free_evdata(&eb);
        if (eb.ev_event == MC_OPENCNT)
            vc_set_lasterr(dev, 0);
        else
            r = -1;
    }
    return r;
}
}
