// Channel stop and the small driver commands around it: the flush of a
// device's queued data, the firmware digit-buffer mode and the millisecond
// sleep. The stop is built in the device's stop buffer, so it can go out while
// another command of the device is outstanding, and waits by polling the
// driver's state.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"

namespace {
constexpr unsigned kSendAnyway = 0x100;
constexpr unsigned kPostIfIdle = 0x200;
constexpr long kPollMs = 100;
constexpr int kFlushArg = 3;
}  // namespace

extern "C" {

int _vc_msleep(int millisec) {
    vcx::msleep(millisec);
    return 0;
}

int vc_stopch(int dev, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_stopch");
    if (g.forward(QN5_vc_stopch, mode))
        return g.result();
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, 0);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    if (!devp) {
        errno = EINVAL;
        return g.fail(EVC_SYSTEM);
    }
    if (devp->dv_evtstate == CS_GETEVENT && (mode & EV_STOPGETEVT)) {
        VC_CST cst{DE_STOPGETEVT, 0};
        vcx::post(dev, VCEV_CST, sizeof cst, &cst, 0);
        return g.ret(0);
    }
    if (mode & kSendAnyway) {
        mode = static_cast<unsigned short>(mode & ~kSendAnyway);
    } else {
        long s = ATVC_STATE(dev);
        if (s == CS_IDLE) {
            if (mode & kPostIfIdle) {
                unsigned int data = static_cast<unsigned int>(s);
                vcx::post(dev, VCEV_STOPPED, sizeof data, &data, 0);
            }
            return g.ret(0);
        }
        if (s == CS_STOPD || s == CS_HOOK || s == CS_WINK)
            return g.ret(0);
        if (s == CS_DIAL && !(mode & EV_ASYNC))
            while (ATVC_STATE(dev) == CS_DIAL)
                _vc_msleep(kPollMs);
    }
    if (!vcx::cmdbuf(h, 1)) {
        errno = ENOMEM;
        return g.fail(EVC_SYSTEM);
    }
    unsigned char *cmd = vc_getfreestopcmd(MT_FWCMD, MC_STOP, h, 0, 0);
    cmd[KVD_CMD] = vcx::CMD_STOP;
    if (vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1)
        return g.fail(EVC_SYSTEM);
    if (!(mode & EV_ASYNC)) {
        // The state query failing (-1) ends the wait rather than spinning forever.
        long s;
        while ((s = ATVC_STATE(dev)) != CS_IDLE && s != -1)
            _vc_msleep(kPollMs);
    }
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_flush(int dev) {
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1)
        return -1;
    // Sent from the runtime's thread after a completion: built on the stack.
    unsigned char cmd[KV_DRVCMD_SZ];
    vcx::drvmsg::put_header(cmd, MT_DRVCMD, MC_FLUSH, static_cast<unsigned>(h), 0, 0);
    unsigned char data[4];
    vcx::put_u32le(data, 0, kFlushArg);
    return vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, data, sizeof data) == -1 ? -1 : 0;
}

int vc_initdigbuf(int dev, int digflag) {
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1)
        return -1;
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 0, 0);
    cmd[KVD_CMD] = vcx::CMD_INITDIGBUF;
    cmd[KVD_CMD + 3] = static_cast<unsigned char>(digflag);
    return vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1 ? -1 : 0;
}
}
