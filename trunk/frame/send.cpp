// The send and the send-and-wait of the shared stream. A send passes the
// barrier of the library's critical lock and puts once. A synchronous send
// registers the match of its two events first, switches the runtime's
// handlers to poll mode while it waits, holds every handler during an atomic
// wait and gives the thread back the current event it had before.
#include <cstring>

#include "ntk.h"

namespace {

kvrn::drvmsg::Context on_fd(int fd) {
    kvrn::drvmsg::Context c = tki::drv();
    c.strfd = fd;
    return c;
}

}  // namespace

namespace tki {

int request(int dev, Msg &m, int datasz, unsigned short waitevt, int timeout) {
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, m.buf, m.buf ? datasz : 0, dev, 1, waitevt, TKEV_ERREVT,
                       timeout, &m.eb, m.buf ? 1 : 0, 0) == -1)
        return -1;
    return m.eb.ev_event == waitevt ? 0 : -1;
}

}  // namespace tki

extern "C" {

int ntk_send2drvr(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz) {
    return kvrn::drvmsg::put(on_fd(fd), ctl, ctlsz, data, datasz).rc;
}

long _ntk_sync(int dev, int atomic, unsigned short waitevt, unsigned short errevt, long timeout_ms, EV_EBLK *eblk) {
    void *saved = _kq_current();
    if (atomic)
        _kq_holdall();
    long r = kvrn::drvmsg::wait(tki::drv(), dev, waitevt, errevt, timeout_ms, eblk);
    if (atomic)
        _kq_relseall();
    {
        // The thread's own current event comes back after a time-out as well.
        std::lock_guard<std::mutex> g(tki::critical());
        if (saved)
            _kq_setcurrent(saved);
    }
    return r;
}

int _ntk_send_sync(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz, int dev, int atomic,
                   unsigned short waitevt, unsigned short errevt, int timeout, EV_EBLK *eblk, int freebuf,
                   int syncflag) {
    (void)freebuf;
    int pair = -1;
    if (syncflag == 0) {
        pair = _kq_addatomicmatchpair(dev, waitevt, errevt);
        if (pair == -1)
            return -1;
    }
    auto unmatch = [&] {
        if (pair != -1)
            _kq_delatomicmatchpair(pair);
    };
    int old = 0;
    int zero = 0;
    if (kq_getparm(0, 2, &old) == -1 || (old == 1 && kq_setparm(0, 2, &zero) == -1)) {
        unmatch();
        return -1;
    }
    bool error = ntk_send2drvr(fd, ctl, ctlsz, data, datasz) == -1;
    long w = 0;
    // Nothing is awaited after a failed put: its answer cannot come.
    if (!error && syncflag != EV_ASYNC) {
        long ms = (atomic && timeout == -1) ? NTK_SYNC_TMOUT : static_cast<long>(timeout) * 1000;
        w = _ntk_sync(dev, atomic, waitevt, errevt, ms, eblk);
        if (w == -2)
            error = true;
    }
    unmatch();
    if (old == 1) {
        int one = 1;
        if (kq_setparm(0, 2, &one) == -1)
            error = true;
    }
    if (w == -1)
        ntk_set_lasterr(dev, ETK_TMOERR);
    return (error || w == -1) ? -1 : 0;
}
}
