// Transport of the voice library over the shared framing: every write to the
// driver stream is one put under the library's put lock (retried every
// 100 ms up to 100 calls); a synchronous command registers its match pair
// (completion, error event) before the send, then waits.
#include "vc_core.h"

extern "C" {
int sync_tmout = 10000;
}

extern "C" {

int vc_send2drvr(int fd, const unsigned char *ctl, int ctlsz, const unsigned char *data, int datasz) {
    vcx::drvmsg::Context ctx = vcx::drv();
    ctx.strfd = fd;
    vcx::drvmsg::PutResult r = vcx::drvmsg::put(ctx, ctl, ctlsz, data, datasz);
    vcx::trace_refusals(r.errors);
    return r.rc;
}

long _vc_sync(int dev, int atomic, long waitevt, long errevt, long timeout_ms, EV_EBLK *eblk) {
    (void)atomic;
    return vcx::drvmsg::wait(vcx::drv(), dev, waitevt, errevt, timeout_ms, eblk);
}

int _vc_send_sync(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz, int dev, int atomic,
                  long waitevt, long errevt, long timeout_ms, EV_EBLK *eblk, int freebuf, int syncflag) {
    vcx::drvmsg::Context ctx = vcx::drv();
    ctx.strfd = fd;
    vcx::drvmsg::Request r{ctl, ctlsz, data, datasz, dev, waitevt, errevt};
    r.timeout = (atomic && timeout_ms == -1) ? vcx::drvmsg::kDefaultTimeout : timeout_ms;
    r.arm = syncflag == 0;
    r.wait = syncflag != EV_ASYNC;
    int errors = 0;
    int rc = vcx::drvmsg::send_and_wait(ctx, r, eblk, &errors);
    vcx::after_send(errors, ctl, freebuf ? data : nullptr);
    return rc;
}
}

namespace vcx {

void trace_refusals(int put_errors) {
    if (put_errors)
        tr_error(0, "(putmsg() == -1) %d errors", put_errors);
}

// The end of a command's send: refusals traced, its buffers given back.
void after_send(int put_errors, unsigned char *ctl, unsigned char *data) {
    trace_refusals(put_errors);
    vc_putfreecmd(ctl);
    if (data)
        vc_putfreebuf(data);
}

int await_cmd(int dev, unsigned char *cmd, unsigned char *data, int datasz, long waitevt, long errevt, long timeout_ms,
              EV_EBLK *keep) {
    drvmsg::Request r{cmd, KV_DRVCMD_SZ, data, data ? datasz : 0, dev, waitevt, errevt};
    r.timeout = timeout_ms == -1 ? drvmsg::kDefaultTimeout : timeout_ms;
    int errors = 0;
    int rc = drvmsg::await(drv(), r, keep, &errors);
    after_send(errors, cmd, data);
    return rc;
}
}  // namespace vcx
