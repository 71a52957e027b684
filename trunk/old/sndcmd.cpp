// The command call of the old driver: one I_STR ioctl on the device's node
// whose buffer is a TK_DRVCMD frame, with event delivery, the caller's held
// signals and the runtime held around it; the abort and the signal list.
#include <cerrno>
#include <csignal>
#include <cstring>

#include "kql.h"
#include "kvbytes.h"
#include "kvos.h"
#include "otk.h"
#include "tki_ntk.h"

namespace {

// The caller's signal list: a count byte, then that many signal numbers.
const unsigned char *siglist = nullptr;

// The polling signal is never held: 22 as callers number it, and the
// system's own number.
constexpr int kSigPollNumber = 22;

bool held_signals(sigset_t &set) {
    sigemptyset(&set);
    const unsigned char *l = __atomic_load_n(&siglist, __ATOMIC_ACQUIRE);
    if (!l || l[0] == 0)
        return false;
    for (int i = 1; i <= l[0]; ++i)
        if (l[i] != kSigPollNumber && l[i] != SIGPOLL)
            sigaddset(&set, l[i]);
    return true;
}

// The largest answer an I_STR ioctl brings back on this platform.
constexpr size_t kAnswerMax = 65536;

int reply_status(unsigned cmd) { return cmd == 137 || cmd == 0; }

}  // namespace

namespace tki::otk {

int command(DV_DEVSTRUCT *devp, int ioctlcmd, int msgcmd, void *datbufp, int datsize, int repcnt,
            const TK_REPLY *repliesp, unsigned short flags, int tmo, size_t *got_out) {
    if (got_out)
        *got_out = 0;
    if (!devp || datsize < 0 || repcnt < 0 || repcnt > TK_MAXREPLIES || (datsize > 0 && !datbufp) ||
        (repcnt > 0 && !repliesp)) {
        errno = EINVAL;
        return -1;
    }
    msgcmd &= 0xFF;
    if (msgcmd != TK_ABORT_CMD)
        set_lasterr(devp, 0);
    const size_t area = static_cast<size_t>(datsize < TK_DRVCMD_MINDATA ? TK_DRVCMD_MINDATA : datsize);
    const size_t total = TK_DRVCMD_HDRSZ + area;
    // The driver writes its answer into the frame, and one that ignores the
    // data-area length would write past it: the frame holds the largest
    // answer an ioctl can bring back.
    auto *frame = static_cast<unsigned char *>(_tk_malloc(total > kAnswerMax ? total : kAnswerMax));
    if (!frame)
        return -1;
    std::memset(frame, 0, total);
    kvrn::put_u16le(frame + TK_OFF_FLAGS, static_cast<uint16_t>(flags | (repcnt == 0 ? TK_FLAG_NOREPLY : 0)));
    frame[TK_OFF_REPCNT] = static_cast<unsigned char>(repcnt);
    for (int i = 0; i < repcnt; ++i) {
        kvrn::put_u16le(frame + TK_OFF_REPLIES + 4 * i, repliesp[i].qualifier);
        kvrn::put_u16le(frame + TK_OFF_REPLIES + 4 * i + 2, repliesp[i].command);
    }
    kvrn::put_u32le(frame + TK_OFF_DATLEN, static_cast<uint32_t>(area));
    kvrn::put_u16le(frame + TK_OFF_TMO, static_cast<uint16_t>(tmo == -1 ? TK_DEFAULT_TMO : tmo));
    frame[TK_OFF_MSGCMD] = static_cast<unsigned char>(msgcmd);

    strioctl req{ioctlcmd, -1, TK_DRVCMD_HDRSZ, reinterpret_cast<char *>(frame)};
    if (ioctlcmd == TK_IOC_SETLOCAL || (ioctlcmd == TK_IOC_FWCMD && !(msgcmd & TK_MSG_NODATA))) {
        if (datsize > 0)
            std::memcpy(frame + TK_DRVCMD_HDRSZ, datbufp, static_cast<size_t>(datsize));
        req.ic_len += datsize;
    }

    if (ev_holdevt() == -1) {
        _tk_free(frame);
        return -1;
    }
    sigset_t set, old;
    const bool hold = held_signals(set);
    if (hold)
        pthread_sigmask(SIG_BLOCK, &set, &old);
    kq_hold();
    int rc = kv_ioctl(devp->dv_fd, I_STR, &req);
    const int err = errno;
    kq_release();
    if (hold)
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (ev_relevt() == -1) {
        _tk_free(frame);
        return -1;
    }

    if (rc == 0 && req.ic_len > TK_DRVCMD_HDRSZ && msgcmd != TK_ABORT_CMD) {
        // The reply data goes no further than the caller's buffer and the
        // frame's data area.
        size_t got = static_cast<size_t>(req.ic_len - TK_DRVCMD_HDRSZ);
        if (got > area)
            got = area;
        const size_t n = got < static_cast<size_t>(datsize) ? got : static_cast<size_t>(datsize);
        if (n > 0)
            std::memcpy(datbufp, frame + TK_DRVCMD_HDRSZ, n);
        if (got_out)
            *got_out = n;
        if (reply_status(frame[TK_OFF_REPLYCMD]))
            rc = frame[TK_DRVCMD_HDRSZ];
    }
    _tk_free(frame);
    if (rc > 0) {
        set_lasterr(devp, rc);
        return -1;
    }
    if (rc < 0) {
        set_lasterr(devp, ETK_SYSTEM);
        errno = err;
        return -1;
    }
    return 0;
}

}  // namespace tki::otk

extern "C" {

int tk_setexpsig(TK_SIGINFO *siginfop) {
    __atomic_store_n(&siglist, reinterpret_cast<const unsigned char *>(siginfop), __ATOMIC_RELEASE);
    return 0;
}

int tk_sndcmd(DV_DEVSTRUCT *devp, int ioctlcmd, int msgcmd, void *datbufp, int datsize, int repcnt, TK_REPLY *repliesp,
              unsigned short flags, int tmo) {
    return tki::otk::command(devp, ioctlcmd, msgcmd, datbufp, datsize, repcnt, repliesp, flags, tmo, nullptr);
}

void tk_sndabort(int handle) {
    DV_DEVSTRUCT *devp = _vc_leftluggage(handle);
    if (!devp)
        return;
    unsigned char zero = 0;
    TK_REPLY replies[2] = {{0, 137}, {0, 0}};
    tk_sndcmd(devp, TK_IOC_FWCMD, TK_ABORT_CMD, &zero, 1, 2, replies, 0, -1);
}

}  // extern "C"
