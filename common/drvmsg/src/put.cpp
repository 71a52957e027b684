// Every write to a driver stream: one putmsg under the library's put lock,
// tried again after a pause while the stream refuses it, but not once the
// driver has hung up (ENXIO). putmsg is the node layer's: the C library
// exports stubs of the same name that fail with ENOSYS, and the node layer
// versions its symbols, so this reference binds to its definition whatever
// the load order.
#include <cerrno>

#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

PutResult put(const Context &ctx, const unsigned char *ctl, int ctlsz, const unsigned char *data, int datasz) {
    struct strbuf c {};
    struct strbuf d {};
    c.len = ctlsz;
    c.maxlen = ctlsz;
    c.buf = reinterpret_cast<char *>(const_cast<unsigned char *>(ctl));
    d.len = datasz;
    d.maxlen = datasz;
    d.buf = reinterpret_cast<char *>(const_cast<unsigned char *>(data));
    PutResult r{-1, 0};
    if (ctx.barrier) {
        ctx.barrier->lock();
        ctx.barrier->unlock();
    }
    std::unique_lock<std::mutex> g;
    if (ctx.put_lock)
        g = std::unique_lock<std::mutex>(*ctx.put_lock);
    for (int i = 0; i < ctx.retry.tries; ++i) {
        r.rc = ::putmsg(ctx.strfd, &c, datasz != 0 ? &d : nullptr, 0);
        if (r.rc != -1)
            break;
        ++r.errors;
        // A stream the driver hung up refuses every put from now on.
        if (errno == ENXIO)
            break;
        if (i + 1 < ctx.retry.tries)
            kvrn_sleep_ms(ctx.retry.pause_ms);
    }
    return r;
}

}  // namespace kvrn::drvmsg
