// Digit detection of a channel: clearing the firmware's digit buffer,
// choosing the detection methods (digit reporting in the enable word, pulse
// detection, MF detection on the daughterboard) and re-arming the channel's
// event detection. None of the commands carries a data part.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

// The enable-word bit that vc_setevtmsk also sets for its two digit-buffer masks, so both calls
// change the same digit reporting.
constexpr unsigned short kDigitBit = 0x4;

// A firmware command on the channel, written and not awaited.
int send_fw(unsigned char *cmd) { return vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1 ? -1 : 0; }

// Finds the descriptor from the record through the handle table. A null record and a bad handle
// both give -1, so callers need just one test before they use devp.
int dev_of(VC_DEVSTRUCT *devp) {
    if (!devp || !vcx::handle_ok(devp->dv_handle))
        return -1;
    return vc_handle[devp->dv_handle].vc_ddd;
}

}  // namespace

extern "C" {

int vc_clrdigbuf(int dev) {
    vcx::EntryGuard g(dev, "vc_clrdigbuf");
    if (g.forward(QN5_vc_clrdigbuf))
        return g.result();
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1)
        return g.fail();
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 0, 0);
    cmd[KVD_CMD] = vcx::CMD_CLRDIGBUF;
    // No reply entry is requested, so success means the command was written, not that the firmware
    // has already emptied its buffer.
    if (send_fw(cmd) == -1)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_setpulse(VC_DEVSTRUCT *devp, int on, int method, int variant) {
    int dev = dev_of(devp);
    vcx::EntryGuard g(dev, "vc_setpulse");
    if (dev == -1) {
        errno = EINVAL;
        return g.fail();
    }
    // Stays in place after a successful write too; vc_setdigtyp clears the last error once its
    // whole sequence is done.
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = devp->dv_handle;
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 0, 0);
    cmd[KVD_CMD] = vcx::CMD_SETPULSE;
    vcx::put_u16le(cmd, KVD_CMD + 1, static_cast<uint16_t>(on));
    cmd[KVD_CMD + 3] = static_cast<unsigned char>(method);
    vcx::put_u16le(cmd, KVD_CMD + 4, static_cast<uint16_t>(variant));
    return g.ret(send_fw(cmd));
}

int vc_setmfdet(VC_DEVSTRUCT *devp, unsigned short mode) {
    int dev = dev_of(devp);
    vcx::EntryGuard g(dev, "vc_setmfdet");
    if (dev == -1) {
        errno = EINVAL;
        return g.fail();
    }
    if (mode != HST_STARTDET && mode != HST_STOPDET)
        return g.fail(EVC_BADPARM);
    // A failed daughterboard query (mask -1) is no daughterboard.
    long db = ATVC_DBMASK(dev);
    // The failure test comes first because a mask of -1 would show the DB_QT77ID bit as set.
    // Stopping without the daughterboard succeeds with nothing sent, which lets vc_setdigtyp work
    // on such boards as long as DM_MF is absent.
    if (db == AT_FAILURE || !(db & DB_QT77ID)) {
        if (mode == HST_STOPDET)
            return g.ret(0);
        return g.fail(EVC_BADPROD);
    }
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = devp->dv_handle;
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 0, 1);
    cmd[KVD_CMD] = QT77_ID;
    cmd[KVD_CMD_SUB2] = static_cast<unsigned char>(mode);
    return g.ret(send_fw(cmd));
}

// Applies the enable word, then pulse detection, then MF detection. Nothing is rolled back, so
// when DM_MF fails with EVC_BADPROD the first two settings have already been sent.
int vc_setdigtyp(int dev, unsigned short dmask) {
    vcx::EntryGuard g(dev, "vc_setdigtyp");
    if (g.forward(QN5_vc_setdigtyp, dmask))
        return g.result();
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::chan_record(g, dev, &h);
    if (!devp)
        return -1;
    unsigned short w = devp->dv_ienable;
    // Only the digit bit changes: 0x13 becomes 0x17 with DM_DIGITS, and 0x17 goes back to 0x13
    // without it.
    w = (dmask & DM_DIGITS) ? static_cast<unsigned short>(w | kDigitBit) : static_cast<unsigned short>(w & ~kDigitBit);
    if (vc_setien(dev, w) == -1)
        return g.fail();
    int r;
    // The DM_PULSE2 pair outranks DM_PULSE0 and DM_PULSE1, and turns digit reporting on even when
    // DM_DIGITS was not given.
    if (dmask & (DM_PULSE2 | DM_PULSE2V1)) {
        if (vc_setien(dev, static_cast<unsigned short>(devp->dv_ienable | kDigitBit)) == -1)
            return g.fail();
        r = vc_setpulse(devp, 1, 2, (dmask & DM_PULSE2V1) ? 1 : 0);
    } else if (!(dmask & (DM_PULSE0 | DM_PULSE1))) {
        r = vc_setpulse(devp, 0, 0, 0);
    } else {
        // DM_PULSE0 wins when both bits are given: method 0 is sent, and method 1 only for
        // DM_PULSE1 alone.
        r = vc_setpulse(devp, 1, (dmask & DM_PULSE0) ? 0 : 1, 0);
    }
    if (r == -1)
        return g.fail();
    if (vc_setmfdet(devp, (dmask & DM_MF) ? HST_STARTDET : HST_STOPDET) == -1)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_rearm(int dev) {
    vcx::EntryGuard g(dev, "vc_rearm");
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1)
        return g.fail();
    // Unlike the other commands here, this one registers a reply and waits for it, so success
    // means the firmware has answered.
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 1, 0);
    vc_setreply(cmd, 0, RL_KIND, vcx::KV_SETFLAG, 0);
    cmd[KVD_CMD] = vcx::CMD_REARM;
    if (vcx::await_cmd(dev, cmd, nullptr, 0, vcx::KV_SETFLAG, vc_error_type(cmd)) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}
}
