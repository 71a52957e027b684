// Synchronous commands: the match pair (completion, error event) is
// registered before the send, so the answer cannot reach the application's
// handlers first; then the caller waits for either event of its device.
#include <cstdlib>
#include <cstring>

#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

namespace {
void record(const Context &ctx, int dev, Fault f) {
    if (ctx.fault)
        ctx.fault(dev, f);
}
}  // namespace

long wait(const Context &ctx, int dev, long waitevt, long errevt, long timeout_ms, EV_EBLK *eblk) {
    std::memset(eblk, 0, sizeof *eblk);
    // The leading 2 counts the device and event pairs that follow; naming dev in both lets either
    // the completion or the error event end the wait.
    long pairs[5] = {2, dev, waitevt, dev, errevt};
    long left = _kq_oredscanevt(pairs, timeout_ms);
    if (left == -2) {
        _kq_remevt();
        return -2;
    }
    if (left == -1)
        return -1;
    // The getters read the event the runtime still holds, so everything is copied out before
    // _kq_remevt drops it.
    eblk->ev_event = static_cast<unsigned int>(kq_getevttype());
    eblk->ev_dev = static_cast<unsigned int>(kq_getevtdev());
    long len = kq_getevtlen();
    if (len != -1) {
        eblk->ev_len = static_cast<unsigned int>(len);
        const void *src = kq_getevtdatap();
        if (len > 0 && src) {
            // Eight bytes still fit in ev_data; a ninth moves the whole block to malloc'ed memory,
            // the same limit free_evdata tests.
            if (len <= 8) {
                std::memcpy(eblk->ev_data, src, static_cast<std::size_t>(len));
            } else {
                void *copy = std::malloc(static_cast<std::size_t>(len));
                if (!copy) {
                    record(ctx, static_cast<int>(eblk->ev_dev), Fault::NoMemory);
                    _kq_remevt();
                    return -2;
                }
                std::memcpy(copy, src, static_cast<std::size_t>(len));
                eblk->ev_datap = copy;
            }
        } else if (len > 0) {
            // A length that came without data is reported as 0, so no reader follows a null
            // ev_datap.
            eblk->ev_len = 0;
        }
    }
    _kq_remevt();
    return left;
}

void free_evdata(EV_EBLK *eb) {
    if (eb->ev_len > 8 && eb->ev_datap)
        std::free(eb->ev_datap);
    eb->ev_datap = nullptr;
}

int send_and_wait(const Context &ctx, const Request &r, EV_EBLK *eblk, int *put_errors) {
    int pair = -1;
    if (r.arm)
        pair = _kq_addatomicmatchpair(r.dev, r.waitevt, r.errevt);
    PutResult p = put(ctx, r.ctl, r.ctlsz, r.data, r.data ? r.datasz : 0);
    if (put_errors)
        *put_errors = p.errors;
    int sent = p.rc;
    long w = 0;
    if (sent != -1 && r.wait) {
        // With ctx.timeout 10 and unit s, kDefaultTimeout waits 10000 ms.
        long t = r.timeout == kDefaultTimeout ? ctx.timeout : r.timeout;
        w = wait(ctx, r.dev, r.waitevt, r.errevt, to_ms(t, ctx.unit), eblk);
    } else if (eblk) {
        std::memset(eblk, 0, sizeof *eblk);
    }
    // Runs after a failed send or wait too, so the match pair does not outlive the command.
    if (pair != -1)
        _kq_delatomicmatchpair(pair);
    // Tested before w, which is still 0 after a failed send and would pass for success.
    if (sent == -1)
        return -1;
    if (w == -1) {
        record(ctx, r.dev, Fault::Timeout);
        return -1;
    }
    return w == -2 ? -1 : 0;
}

int await(const Context &ctx, const Request &r, EV_EBLK *keep, int *put_errors) {
    EV_EBLK local;
    EV_EBLK *eb = keep ? keep : &local;
    if (send_and_wait(ctx, r, eb, put_errors) != 0)
        return -1;
    bool done = eb->ev_event == static_cast<unsigned>(r.waitevt);
    // An answer other than r.waitevt, such as r.errevt, loses its data here, but keep still holds
    // ev_event for the caller to inspect.
    if (!keep || !done)
        free_evdata(eb);
    return done ? 0 : -1;
}

}  // namespace kvrn::drvmsg
