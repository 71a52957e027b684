// The first users of send-and-wait: line status, communication test, wink
// and the ring count kept by the driver.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"

namespace {
constexpr long kComtestTmoMs = 2000;
constexpr int kLstatDataSz = 8;
constexpr int kRingDataSz = 8;
}  // namespace

extern "C" {

int vc_getlstat(int dev, unsigned int *lstatp) {
    vcx::EntryGuard g(dev, "vc_getlstat");
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = g.claim(&h);
    if (!devp) {
        errno = EINVAL;
        return -1;
    }
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_LINESTAT, h, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_LINESTAT, 0);
    _vc_setparmdest(devp, lstatp, sizeof *lstatp);
    int r = vcx::await_cmd(dev, cmd, vc_getfreebuf(h), kLstatDataSz, MC_LINESTAT, vc_error_type(cmd));
    _vc_clrparmdest(devp);
    if (r == 0)
        vc_set_lasterr(dev, 0);
    return g.ret(r);
}

int vc_comtest(int dev) {
    vcx::EntryGuard g(dev, "vc_comtest");
    if (g.forward(QN5_vc_comtest))
        return g.result();
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 1, 0);
    vc_setreply(cmd, 0, RL_KIND, KV_ACK, 0);
    cmd[KVD_CMD] = vcx::CMD_COMTEST;
    int r = vcx::await_cmd(dev, cmd, nullptr, 0, KV_ACK, vc_error_type(cmd), kComtestTmoMs);
    if (r == 0)
        vc_set_lasterr(dev, 0);
    return g.ret(r);
}

int vc_wink(int dev, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_wink");
    if (g.forward(QN5_vc_wink, mode))
        return g.result();
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    unsigned short prev = 0;
    if (_vc_state(dev, CS_IDLE, CS_WINK, &prev) != 0)
        return g.fail();
    if (prev != CS_IDLE)
        return g.fail(EVC_BUSY);
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 2, 0);
    vcx::put_u16le(cmd, KVD_WORD10, 2);
    vc_setreply(cmd, 0, RL_KIND_LONG, KV_WINK, 1);
    vc_setreply(cmd, 1, RL_KIND, KV_ERROR, 0);
    cmd[KVD_CMD] = vcx::CMD_WINK;
    long errevt = vc_error_type(cmd);
    int syncflag = (mode & EV_ASYNC) ? EV_ASYNC : 0;
    EV_EBLK eb;
    vcx::op_begin(dev, errevt, VCEV_WINK);
    int r = _vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0, dev, 0, VCEV_WINK, errevt, sync_tmout, &eb,
                          0, syncflag);
    int refusal = 0;
    if (r == 0 && syncflag == 0) {
        vcx::free_evdata(&eb);
        if (eb.ev_event != VCEV_WINK) {
            r = -1;
            refusal = static_cast<int>(kq_getevterr());
        }
    }
    if (r != 0) {
        vcx::give_back(dev);
        // A refused wink fails with the error of the event it woke on, set
        // here on the caller's own thread after every request the failure
        // sent.
        return refusal ? g.fail(refusal) : g.fail();
    }
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_set_ringcnt(int dev, unsigned int ringcnt) {
    vcx::EntryGuard g(dev, "vc_set_ringcnt");
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (!attr)
        return g.fail();
    if (attr->ringcnt == ringcnt)
        return g.ret(0);
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_RINGCNT, static_cast<unsigned>(h), 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_RINGCNT, 0);
    unsigned char *data = vc_getfreebuf(static_cast<unsigned>(h));
    std::memset(data, 0, kRingDataSz);
    data[1] = 1;
    data[2] = 1;
    vcx::put_u32le(data, 4, ringcnt);
    // Awaits the error event that the decoder posts for this command (137):
    // a driver refusal ends the wait at once instead of staying queued, where
    // it would fail the device's next command. A refusal is a failure and the
    // count is not kept.
    int r = vcx::await_cmd(dev, cmd, data, kRingDataSz, MC_RINGCNT, vc_error_type(cmd));
    if (r == 0)
        attr->ringcnt = static_cast<unsigned short>(ringcnt);
    return g.ret(r);
}
}
