// Channel and board parameters by number: the class bits of the number
// choose the message (channel, MF daughterboard, board), the ring count and
// the digit-buffer mode are kept by the library itself, and the two raw
// channel calls send a 16-bit parameter without any checks.
#include "fwcodes.h"
#include "vc_core.h"

namespace {

// Sub-commands that vc_setparm and vc_getparm put into byte KVD_CMD + 6 of a board message. The
// kMfd pair goes with QT77_ID, the kBd pair on the next line with VCXX_BD_ID.
constexpr unsigned kMfdSet = 3, kMfdGet = 4;
constexpr unsigned kBdSet = 5, kBdGet = 6;
// Reply identifiers registered through board_msg: the set or read answer in entry 0, the error in
// entry 1. A set and a read of the same kind share one error identifier.
constexpr int kQt77Set = 0x1001, kQt77Read = 0x1002, kQt77Error = 0x1004;
constexpr int kBdSetRpy = 0x4005, kBdReadRpy = 0x4006, kBdError = 0x4007;
constexpr long kEvSet = 22, kEvRead = 19;

// Only the low 16 bits of a number go to the firmware; the buffer size held above them is cut off
// here, so 0x00101234 goes out as 0x1234.
uint16_t fw_number(unsigned pno) { return static_cast<uint16_t>(pno & 0xFFFF); }

// The checks both vc_setparm and vc_getparm make before any message: the
// channel idle, the product bit of the extra classes, the parameter's device
// kind (strict: a device that is neither board nor channel is refused).
// 0, or the last error to fail with (-1: fail leaving it).
int precheck(int dev, unsigned pno, bool strict) {
    if (ATVC_STATE(dev) != CS_IDLE)
        return EVC_BUSY;
    // Set before the product query because the -1 exit passes no code of its own and leaves the
    // last error as it stands.
    vc_set_lasterr(dev, EVC_BADPARM);
    long product = ATVC_PRODUCT(dev);
    if (product == -1)
        return -1;
    if ((pno & (PM_R7Y | PM_R7YDEV)) && !(product & VCXX_SIGN))
        return EVC_BADPROD;
    long type = ATVC_DEVTYPE(dev);
    bool board_parm = (pno & PM_BD) != 0;
    // A board device takes only numbers with PM_BD and a channel only numbers without it.
    if (type == DT_VCBD)
        return board_parm ? 0 : EVC_BADPARM;
    if (type == DT_VCCH)
        return board_parm ? EVC_BADPARM : 0;
    // vc_setparm passes strict and refuses such a device here; vc_getparm does not and goes on to
    // the request.
    return strict ? EVC_BADPARM : 0;
}

int fail_with(vcx::EntryGuard &g, int code) { return code == -1 ? g.fail() : g.fail(code); }

// The channel message of a parameter set or read, data part in data.
unsigned char *channel_msg(unsigned h, unsigned cmdno, int reply, unsigned pno, uint16_t value, unsigned char data[4]) {
    // The command is written to at once, so a caller must have made sure of the handle's buffer
    // first, by claim_bufs or cmdbuf. The number and value go into data, not into cmd, so the same
    // array has to be handed to the await call. A read passes 0 as value.
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, reply, 0);
    cmd[KVD_CMD] = static_cast<unsigned char>(cmdno);
    vcx::put_u16le(cmd, KVD_CMD + 1, 1);
    vcx::put_u16le(data, 0, fw_number(pno));
    vcx::put_u16le(data, 2, value);
    return cmd;
}

// A board message (daughterboard or board) with its two reply entries.
unsigned char *board_msg(unsigned h, int reply, int error, unsigned kv_cmd, unsigned sub) {
    // Entry 0 matches the answer and entry 1 the error. Bytes KVD_CMD + 1 to + 5 are left to the
    // caller: a count or the number at + 1, a buffer size at + 3 or a word value at + 4.
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, reply, 0);
    vc_setreply(cmd, 1, RL_KIND, error, 0);
    cmd[KVD_CMD] = static_cast<unsigned char>(kv_cmd);
    cmd[KVD_CMD + 6] = static_cast<unsigned char>(sub);
    return cmd;
}

bool has_mfd(int dev) {
    long mask = ATVC_DBMASK(dev);
    // A failed query gives -1, which has all bits set and would pass the bit test, so it is
    // excluded first.
    return mask != -1 && (mask & DB_QT77ID);
}

}  // namespace

extern "C" {

int vc_setparm(int dev, unsigned int pno, void *valp) {
    vcx::EntryGuard g(dev, "vc_setparm");
    // A forwarded call is answered entirely by its target: none of the checks below run, not even
    // the null test of valp.
    if (g.forward(QN5_vc_setparm, pno, valp))
        return g.result();
    if (!valp)
        return g.fail(EVC_BADPARM);
    if (int e = precheck(dev, pno, true))
        return fail_with(g, e);
    if (pno == VCPM_RINGCNT) {
        // The ring count is read as a whole unsigned int, while the parameters sent to the
        // firmware as words are read as 16 bits.
        unsigned int n = *static_cast<unsigned int *>(valp);
        if (vc_setrings(dev, n) == -1)
            return g.fail();
        // A refused count is a failure of the call, not a success.
        return g.ret(vc_set_ringcnt(dev, n & 0xFFFF) == 0 ? 0 : -1);
    }
    if (pno == VCPM_DIGBUFMODE)
        return g.ret(vc_setdigbuf(dev, *static_cast<int *>(valp)));
    // Replaces the EVC_BADPARM left by precheck, so that later failures without a code of their
    // own report a system error.
    vc_set_lasterr(dev, EVC_SYSTEM);
    int hi = vcx::claim_bufs(dev, 0, false);
    if (hi == -1)
        return g.fail();
    unsigned h = static_cast<unsigned>(hi);
    // Two bytes are read whatever the class, so valp must point to at least that much even for a
    // buffer parameter.
    uint16_t value = *static_cast<uint16_t *>(valp);
    unsigned char word[4] = {};
    unsigned char *cmd = nullptr;
    unsigned char *data = word;
    int datasz = sizeof word;
    // word, data and datasz describe the usual four-byte data part of number and value; only the
    // board class below changes data and datasz.
    switch (pno & VC_DEVID) {
    case PM_VCXX:
    case PM_R7Y: cmd = channel_msg(h, vcx::CMD_SETPARM, vcx::KV_SETPARM, pno, value, word); break;
    case PM_QT77:
        if (!has_mfd(dev))
            return g.fail(EVC_BADPROD);
        cmd = board_msg(h, kQt77Set, kQt77Error, QT77_ID, kMfdSet);
        vcx::put_u16le(cmd, KVD_CMD + 1, 1);
        vcx::put_u16le(word, 0, fw_number(pno));
        vcx::put_u16le(word, 2, value);
        break;
    case PM_R7YDEV:
        if ((pno & PRM_DATTYP) == PRM_BUFFER) {
            cmd = board_msg(h, kBdSetRpy, kBdError, VCXX_BD_ID, kBdSet);
            // Bits 16 to 22 of the number give the size, so it is 0 to 127 and fits the single
            // byte at KVD_CMD + 3. A number of 0x100000 plus its low bits means 16 bytes, all of
            // which valp must supply.
            datasz = static_cast<int>((pno >> 16) & 0x7F);
            cmd[KVD_CMD + 3] = static_cast<unsigned char>(datasz);
            data = static_cast<unsigned char *>(valp);
        } else if ((pno & PRM_DATTYP) == PRM_WORD) {
            cmd = board_msg(h, kBdSetRpy, kBdError, VCXX_BD_ID, kBdSet);
            vcx::put_u16le(cmd, KVD_CMD + 4, value);
            // The value already travels inside the command; leaving word in place would send four
            // zero bytes as a data part.
            data = nullptr;
            datasz = 0;
        } else {
            return g.fail(EVC_BADPARM);
        }
        vcx::put_u16le(cmd, KVD_CMD + 1, fw_number(pno));
        break;
    default: return g.fail(EVC_BADPARM);
    }
    return g.ret(vcx::await_cmd(dev, cmd, data, datasz, kEvSet, vc_error_type(cmd)) == 0 ? 0 : -1);
}

int vc_getparm(int dev, unsigned int pno, void *valp) {
    vcx::EntryGuard g(dev, "vc_getparm");
    if (g.forward(QN5_vc_getparm, pno, valp))
        return g.result();
    if (!valp)
        return g.fail(EVC_BADPARM);
    if (int e = precheck(dev, pno, false))
        return fail_with(g, e);
    // Answered from the library's own record without a message. The result is stored as an int, so
    // valp needs that much room here, against two bytes for a firmware parameter.
    if (pno == VCPM_RINGCNT || pno == VCPM_DIGBUFMODE) {
        long v = pno == VCPM_RINGCNT ? ATVC_RINGCNT(dev) : ATVC_DIGBUFMODE(dev);
        if (v == -1)
            return g.fail();
        *static_cast<int *>(valp) = static_cast<int>(v);
        return g.ret(0);
    }
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned hu = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &hu);
    // devrec_of has already given the handle along with the record the reply destination needs, so
    // claim_bufs is used only for its success or failure.
    if (!devp || vcx::claim_bufs(dev, 0, false) == -1)
        return g.fail();
    unsigned char word[4] = {};
    unsigned char *cmd = nullptr;
    switch (pno & VC_DEVID) {
    case PM_VCXX:
    case PM_R7Y: cmd = channel_msg(hu, vcx::CMD_GETPARM, vcx::KV_GETPARM, pno, 0, word); break;
    case PM_QT77:
        if (!has_mfd(dev))
            return g.fail(EVC_BADPROD);
        cmd = board_msg(hu, kQt77Read, kQt77Error, QT77_ID, kMfdGet);
        vcx::put_u16le(cmd, KVD_CMD + 1, 1);
        vcx::put_u16le(word, 0, fw_number(pno));
        break;
    case PM_R7YDEV:
        // The number sits in the command itself; word stays zero but still goes out as the data
        // part.
        cmd = board_msg(hu, kBdReadRpy, kBdError, VCXX_BD_ID, kBdGet);
        vcx::put_u16le(cmd, KVD_CMD + 1, fw_number(pno));
        break;
    default: return g.fail(EVC_BADPARM);
    }
    // The reply is stored in a private word: a longer reply gives its first
    // two bytes and never writes past them.
    uint16_t value = 0;
    // The caller's storage is written only after success. A read event that came without a stored
    // value leaves the 0 set above as the result.
    if (vcx::await_into(dev, devp, &value, sizeof value, cmd, word, sizeof word, kEvRead, vc_error_type(cmd)) != 0)
        return g.fail();
    *static_cast<uint16_t *>(valp) = value;
    // Without this the EVC_SYSTEM set before the request would remain the last error after a
    // successful read.
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

// Reads channel parameters and reports the cause of a failure through rcodep, which is set before
// the failing exits once it is known not to be null. The call is not forwarded and does not go
// through precheck: it tests only that the channel is idle.
int vc_getparm2(int dev, unsigned int pno, void *valp, unsigned int *rcodep) {
    vcx::EntryGuard g(dev, "vc_getparm2");
    if (!rcodep)
        return g.fail();
    if (!valp) {
        *rcodep = EVC_BADPARM;
        return g.fail();
    }
    if (ATVC_STATE(dev) != CS_IDLE) {
        *rcodep = EVC_BUSY;
        return g.fail();
    }
    *rcodep = EVC_BADPARM;
    unsigned hu = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &hu);
    if (!devp) {
        *rcodep = EVC_SYSTEM;
        return g.fail();
    }
    *rcodep = EVC_SYSTEM;
    unsigned cls = pno & VC_DEVID;
    if (cls != PM_VCXX && cls != PM_R7Y)
        return g.fail();
    // channel_msg uses the buffer without a test, so its existence is settled here; errno tells
    // this cause apart from the others behind EVC_SYSTEM.
    if (!vcx::cmdbuf(hu, 0)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char word[4] = {};
    unsigned char *cmd = channel_msg(hu, vcx::CMD_GETPARM, vcx::KV_GETPARM, pno, 0, word);
    // A firmware parameter is a 16-bit value: the caller's storage is
    // registered as 2 bytes, so a longer reply cannot run past it.
    if (vcx::await_into(dev, devp, valp, sizeof(uint16_t), cmd, word, sizeof word, kEvRead, vc_error_type(cmd)) != 0)
        return g.fail();
    *rcodep = 0;
    return g.ret(0);
}

int vc_setparm_nobuff(int dev, unsigned int pno, unsigned short *valp) {
    vcx::EntryGuard g(dev, "vc_setparm_nobuff");
    if (!valp)
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1)
        return g.fail();
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(h), 1, 0);
    // CMD_SETRAW serves as command, reply identifier and awaited event alike.
    vc_setreply(cmd, 0, RL_KIND, vcx::CMD_SETRAW, 0);
    cmd[KVD_CMD] = vcx::CMD_SETRAW;
    vcx::put_u16le(cmd, KVD_CMD + 1, fw_number(pno));
    // The value is split around the byte at + 3: 0x1234 puts 0x34 there and 0x12, 0x00 at + 4 and
    // + 5.
    cmd[KVD_CMD + 3] = static_cast<unsigned char>(*valp & 0xFF);
    vcx::put_u16le(cmd, KVD_CMD + 4, static_cast<uint16_t>(*valp >> 8));
    if (vcx::await_cmd(dev, cmd, nullptr, 0, vcx::CMD_SETRAW, vc_error_type(cmd)) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_getparm_nobuff(int dev, unsigned int pno, unsigned short *valp) {
    vcx::EntryGuard g(dev, "vc_getparm_nobuff");
    if (!valp)
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned hu = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &hu);
    if (!devp || vcx::claim_bufs(dev, 0, false) == -1)
        return g.fail();
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, hu, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, vcx::CMD_GETRAW, 0);
    cmd[KVD_CMD] = vcx::CMD_GETRAW;
    vcx::put_u16le(cmd, KVD_CMD + 1, fw_number(pno));
    // The reply goes straight into the caller's two bytes, without a private copy, and the
    // destination is cleared again before await_into returns.
    if (vcx::await_into(dev, devp, valp, sizeof *valp, cmd, nullptr, 0, vcx::CMD_GETRAW, vc_error_type(cmd)) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}
}
