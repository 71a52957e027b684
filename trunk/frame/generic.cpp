// The small generic driver messages of the frame: event mask, idle state
// (and the give-back after a failed operation), current state, open count,
// active-talker bits, user events and the ring echo.
#include <cerrno>
#include <cstring>

#include "ntk.h"

namespace {

using tki::Msg;

// Handle of dev, or -1 with errno EINVAL.
int handle_of(int dev) {
    int h = kq_claimdev(dev);
    if (h < 0)
        errno = EINVAL;
    return h;
}

// Both allocations are tried before either is checked. If only one succeeds, the caller's Msg
// still holds it and releases it when the caller returns, so no failure path frees anything by
// hand.
bool alloc(Msg &m, unsigned short type, unsigned short id, int h, unsigned short replies, unsigned short proto,
           bool with_buf) {
    m.cmd = ntk_getfreecmd(type, id, static_cast<unsigned short>(h), replies, proto);
    if (with_buf)
        m.buf = ntk_getfreebuf();
    if (!m.cmd || (with_buf && !m.buf)) {
        errno = ENOMEM;
        return false;
    }
    return true;
}

// A generic query whose reply stores a u32 at the caller's place.
int query_u32(int dev, unsigned short id, unsigned short proto, unsigned int *out) {
    // The error is set to ETK_SYSTEM up front, so each early return leaves it in place; only the
    // completed reply clears it to ETK_NOERR.
    ntk_set_lasterr(dev, ETK_SYSTEM);
    int h = handle_of(dev);
    if (h < 0)
        return -1;
    Msg m;
    if (!alloc(m, MT_DRVCMD, id, h, 1, proto, true))
        return -1;
    kvrn::drvmsg::set_reply(m.cmd, 0, RL_KIND, id, 0);
    // The destination must be in place before the send, because mt_reply stores the value from the
    // retriever and then posts the event that ends the wait. The guard withdraws it on return, so
    // a late reply cannot write through out.
    tki::DestGuard d(tki::devrec(dev), out, sizeof *out);
    if (tki::request(dev, m, 4, id) != 0)
        return -1;
    ntk_set_lasterr(dev, ETK_NOERR);
    return 0;
}

}  // namespace

extern "C" {

// The reply to the mask carries no value, so no destination is set; mt_reply just posts MC_EVTMASK
// to end the wait.
int ntk_sendmask(int dev) {
    ntk_set_lasterr(dev, ETK_SYSTEM);
    int h = handle_of(dev);
    if (h < 0)
        return -1;
    Msg m;
    if (!alloc(m, MT_DRVCMD, MC_EVTMASK, h, 0, 0, true))
        return -1;
    return tki::request(dev, m, 132, MC_EVTMASK);
}

// Sends without waiting for a reply, as _ntk_dispatch and the reply decoder call it while handling
// a message. The last error is written only on failure, so success keeps the code of an earlier
// failed operation.
int _ntk_setidlestate(int dev, unsigned short idlestate) {
    int h = kq_claimdev(dev);
    if (h < 0) {
        ntk_set_lasterr(dev, ETK_PARAMERR);
        errno = EINVAL;
        return -1;
    }
    Msg m;
    if (!alloc(m, MT_DRVCMD, MC_IDLESTATE, h, 0, 0, true)) {
        ntk_set_lasterr(dev, ETK_SYSTEM);
        return -1;
    }
    kvrn::put_u16le(m.buf, 0, idlestate);
    if (ntk_send2drvr(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, m.buf, 8) == -1) {
        ntk_set_lasterr(dev, ETK_SYSTEM);
        errno = EIO;
        return -1;
    }
    return 0;
}

int _ntk_state(int dev, unsigned short idlestate, unsigned short newstate, unsigned short *prevstatep) {
    if (ntk_set_lasterr(dev, ETK_SYSTEM) == -1)
        return -1;
    int h = handle_of(dev);
    if (h < 0)
        return -1;
    Msg m;
    if (!alloc(m, MT_DRVCMD, MC_CURSTATE, h, 0, 0, true))
        return -1;
    kvrn::put_u16le(m.buf, 0, idlestate);
    kvrn::put_u16le(m.buf, 2, newstate);
    // The reply is 8 bytes with the previous state in the two at offset 4. A null prevstatep gives
    // a destination of size 0, so that value is dropped while the call still waits for completion.
    tki::DestGuard d(tki::devrec(dev), prevstatep, prevstatep ? sizeof *prevstatep : 0);
    if (tki::request(dev, m, 8, MC_CURSTATE) != 0)
        return -1;
    ntk_set_lasterr(dev, ETK_NOERR);
    return 0;
}

int _ntk_getopencnt(int dev, unsigned int *countp) { return query_u32(dev, KQ_OPENCNTCMPLT, 0, countp); }

int _ntk_getatibits(int dev, unsigned int *bitsp) { return query_u32(dev, MC_ATIBITS, 1, bitsp); }

int ntk_sendevt(int dev, unsigned long evttype, void *evtdatap, short evtlen, unsigned short flags) {
    tki::Entry tr(dev, "ntk_sendevt");
    ntk_set_lasterr(dev, ETK_SYSTEM);
    int h = handle_of(dev);
    if (h < 0)
        return tr.ret(-1);
    unsigned short masked = flags & EVFL_SENDALL;
    // A negative length has to be refused here, since the cast to size_t for memcpy would make it
    // huge. Null data is accepted with length 0, and flags with no bit inside EVFL_SENDALL count
    // as none.
    if (evtlen < 0 || evtlen > SND_EVTDATASZ || masked == 0 || (evtlen > 0 && !evtdatap)) {
        tki::tr_error(dev, "ntk_sendevt: length %d or flags 0x%x refused", evtlen, flags);
        ntk_set_lasterr(dev, ETK_PARAMERR);
        errno = EINVAL;
        return tr.ret(-1);
    }
    Msg m;
    if (!alloc(m, MT_DRVCMD, MC_SENDEVT, h, 1, 0, true))
        return tr.ret(-1);
    kvrn::drvmsg::set_reply(m.cmd, 0, RL_KIND, MC_SENDEVT, 0);
    // The block holds the type at 0, data from 4, length at 260 and flags at 262, leaving 256
    // bytes for data. The type is cut to 32 bits: 0x100000001 is sent as 1.
    kvrn::put_u32le(m.buf, 0, static_cast<std::uint32_t>(evttype));
    if (evtlen > 0)
        std::memcpy(m.buf + 4, evtdatap, static_cast<std::size_t>(evtlen));
    kvrn::put_u16le(m.buf, 260, static_cast<std::uint16_t>(evtlen));
    kvrn::put_u16le(m.buf, 262, masked);
    if (tki::request(dev, m, GN_SENDEVTINFO_SZ, MC_SENDEVT) != 0)
        return tr.ret(-1);
    ntk_set_lasterr(dev, ETK_NOERR);
    return tr.ret(0);
}

// The request fits in the command block, so no data buffer is taken, and the call returns once the
// stream accepts it.
int ntk_echo(int dev, unsigned char status) {
    ntk_set_lasterr(dev, ETK_SYSTEM);
    int h = handle_of(dev);
    if (h < 0)
        return -1;
    Msg m;
    if (!alloc(m, MT_FWCMD, KQ_DEVSEND, h, 0, 1, false))
        return -1;
    m.cmd[KVD_CMD] = 2;
    m.cmd[KVD_CMD + 1] = status;
    m.cmd[KVD_CMD_SUB2] = 156;
    m.cmd[KVD_CMD + 7] = 0;
    if (ntk_send2drvr(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, nullptr, 0) == -1) {
        ntk_set_lasterr(dev, ETK_SYSTEM);
        return -1;
    }
    return 0;
}
}

namespace tki {

void give_back(int dev, unsigned short idlestate) {
    // Read first, because a failing idle request overwrites it: after ETK_PARAMERR, a failed send
    // would leave ETK_SYSTEM. AT_FAILURE is not written back as an error code.
    long failure = ntk_lasterr(dev);
    _ntk_setidlestate(dev, idlestate);
    if (failure != AT_FAILURE)
        ntk_set_lasterr(dev, static_cast<int>(failure));
}

}  // namespace tki
