// Transport: every write to the shared driver stream is one putmsg under
// putmsg_mutex, retried every 100 ms up to 100 calls. A synchronous command
// registers its match pair (completion, error event) before the send so the
// answer cannot reach the application's handlers first, then waits.
#include <cstdlib>
#include <mutex>

#include "vc_core.h"

extern "C" {
int sync_tmout = 10000;
}

namespace {
std::mutex putmsg_mutex;
constexpr int kPutmsgTries = 100;
constexpr long kPutmsgRetryMs = 100;
}  // namespace

extern "C" {

int vc_send2drvr(int fd, const unsigned char *ctl, int ctlsz, const unsigned char *data, int datasz) {
    struct strbuf c {};
    struct strbuf d {};
    c.len = ctlsz;
    c.maxlen = ctlsz;
    c.buf = reinterpret_cast<char *>(const_cast<unsigned char *>(ctl));
    d.len = datasz;
    d.maxlen = datasz;
    d.buf = reinterpret_cast<char *>(const_cast<unsigned char *>(data));
    int rc = -1;
    int errors = 0;
    {
        std::lock_guard<std::mutex> g(putmsg_mutex);
        for (int i = 0; i < kPutmsgTries; ++i) {
            rc = vcx::str_putmsg(fd, &c, datasz != 0 ? &d : nullptr, 0);
            if (rc != -1) break;
            ++errors;
            if (i + 1 < kPutmsgTries) vcx::msleep(kPutmsgRetryMs);
        }
    }
    if (errors) vcx::tr_error(0, "(putmsg() == -1) %d errors", errors);
    return rc;
}

long _vc_sync(int dev, int atomic, long waitevt, long errevt, long timeout, EV_EBLK *eblk) {
    (void)atomic;
    std::memset(eblk, 0, sizeof *eblk);
    long pairs[5] = {2, dev, waitevt, dev, errevt};
    long left = _kq_oredscanevt(pairs, timeout);
    if (left == -2) {
        _kq_remevt();
        return -2;
    }
    if (left == -1) return -1;
    eblk->ev_event = static_cast<unsigned int>(kq_getevttype());
    eblk->ev_dev = static_cast<unsigned int>(kq_getevtdev());
    long len = kq_getevtlen();
    if (len != -1) {
        eblk->ev_len = static_cast<unsigned int>(len);
        const void *src = kq_getevtdatap();
        if (len > 0 && src) {
            if (len <= 8) {
                std::memcpy(eblk->ev_data, src, static_cast<std::size_t>(len));
            } else {
                void *copy = std::malloc(static_cast<std::size_t>(len));
                if (!copy) {
                    vc_set_lasterr(static_cast<int>(eblk->ev_dev), EVC_SYSTEM);
                    _kq_remevt();
                    return -2;
                }
                std::memcpy(copy, src, static_cast<std::size_t>(len));
                eblk->ev_datap = copy;
            }
        } else if (len > 0) {
            eblk->ev_len = 0;
        }
    }
    _kq_remevt();
    return left;
}

int _vc_send_sync(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz,
                  int dev, int atomic, long waitevt, long errevt, long timeout,
                  EV_EBLK *eblk, int freebuf, int syncflag) {
    int pair = -1;
    if (syncflag == 0) pair = _kq_addatomicmatchpair(dev, waitevt, errevt);
    int sent = vc_send2drvr(fd, ctl, ctlsz, data, datasz);
    vc_putfreecmd(ctl);
    if (freebuf) vc_putfreebuf(data);
    long w = 0;
    if (sent != -1 && syncflag != EV_ASYNC) {
        if (atomic && timeout == -1) timeout = sync_tmout;
        w = _vc_sync(dev, atomic, waitevt, errevt, timeout, eblk);
    } else if (eblk) {
        std::memset(eblk, 0, sizeof *eblk);
    }
    if (syncflag == 0 && pair != -1) _kq_delatomicmatchpair(pair);
    if (sent == -1) return -1;
    if (w == -1) {
        vc_set_lasterr(dev, EVC_TIMEOUT);
        return -1;
    }
    if (w == -2) return -1;
    return 0;
}
}

namespace vcx {
// Frees event data copied by _vc_sync.
void free_evdata(EV_EBLK *eb) {
    if (eb->ev_len > 8 && eb->ev_datap) std::free(eb->ev_datap);
    eb->ev_datap = nullptr;
}

int await_cmd(int dev, unsigned char *cmd, unsigned char *data, int datasz, long waitevt, long errevt, long timeout,
              EV_EBLK *keep) {
    EV_EBLK local;
    EV_EBLK *eb = keep ? keep : &local;
    if (_vc_send_sync(stream_fd(), cmd, KV_DRVCMD_SZ, data, data ? datasz : 0, dev, 1, waitevt, errevt, timeout, eb,
                      data ? 1 : 0, 0) != 0)
        return -1;
    bool done = eb->ev_event == static_cast<unsigned>(waitevt);
    if (!keep || !done) free_evdata(eb);
    return done ? 0 : -1;
}
}  // namespace vcx
