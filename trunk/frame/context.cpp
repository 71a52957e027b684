// State of the shared-stream frame: the control record, the device table,
// the framing context with the library's own values (time-out word
// 60000000, bind handle 0, one put after the send barrier, waits in
// seconds), the locks, the last error and the driver error conversion.
#include <cstdlib>

#include "ntk.h"

extern "C" {
// Resolves a descriptor or bind handle to its device record and supplies the context for framing
// calls. A descriptor passes through kq_claimdev to an index in ntk_handle, and bound() yields
// that entry's record only while it is flagged bound. Storing a last error, framing faults
// included, takes this same path.
NTK_GBLCTL ntk_gblctl;
NTK_HANDLE ntk_handle[TK_MAXDEVS];
const char *ntk_devname = "/dev/kvln";
}

namespace tki {

namespace {
std::mutex g_put_lock;

void record_fault(int dev, kvrn::drvmsg::Fault f) {
    ntk_set_lasterr(dev, f == kvrn::drvmsg::Fault::Timeout ? ETK_TMOERR : ETK_SYSTEM);
}

kvrn::drvmsg::Context make_context() {
    kvrn::drvmsg::Context c;
    c.put_lock = &g_put_lock;
    c.barrier = &critical();
    c.retry.tries = 1;
    c.retry.pause_ms = 0;
    c.timeout = 10;
    c.unit = kvrn::drvmsg::TimeUnit::s;
    c.bad_handle = 0;
    c.tmo_word = NTK_TMO_WORD;
    c.fault = record_fault;
    return c;
}
}  // namespace

kvrn::drvmsg::Context &drv() {
    static kvrn::drvmsg::Context c = make_context();
    // Refreshed on each call: the static is built once, while the stream can close with its last
    // device and be opened again.
    c.strfd = ntk_gblctl.ntk_fd;
    c.strid = ntk_gblctl.ntk_ddd;
    return c;
}

std::mutex &open_critical() {
    static std::mutex m;
    return m;
}

std::mutex &critical() {
    static std::mutex m;
    return m;
}

std::shared_mutex &table_lock() {
    static std::shared_mutex m;
    return m;
}

NTK_DEVSTRUCT *bound(unsigned handle, int *ddd) {
    if (handle >= TK_MAXDEVS)
        return nullptr;
    const NTK_HANDLE &e = ntk_handle[handle];
    // The acquire load keeps the reads of ntk_ddd and ntk_devp from moving ahead of this check.
    if (!(__atomic_load_n(&e.ntk_flags, __ATOMIC_ACQUIRE) & NTK_BOUND))
        return nullptr;
    if (ddd)
        *ddd = e.ntk_ddd;
    return e.ntk_devp;
}

NTK_DEVSTRUCT *devrec(int dev) {
    int h = kq_claimdev(dev);
    if (h < 0)
        return nullptr;
    int ddd = -1;
    NTK_DEVSTRUCT *d = bound(static_cast<unsigned>(h), &ddd);
    // The entry must name this very descriptor, so another library's handle that happens to index
    // a bound entry is refused.
    return d && ddd == dev ? d : nullptr;
}

DestGuard::DestGuard(NTK_DEVSTRUCT *devp, void *ptr, std::size_t size) : devp_(devp) {
    if (devp_)
        kvrn::drvmsg::dest_set(devp_->dv_parm, ptr, size);
}

// Clearing at scope end matters because the destination may be a caller's stack buffer, as in
// ntk_setstdatr.
DestGuard::~DestGuard() {
    if (devp_)
        kvrn::drvmsg::dest_clear(devp_->dv_parm);
}

Msg::~Msg() {
    kvrn::drvmsg::free_evdata(&eb);
    ntk_putfreebuf(buf);
    ntk_putfreecmd(cmd);
}

}  // namespace tki

extern "C" {

int ntk_set_lasterr(int dev, int code) {
    NTK_DEVSTRUCT *d = tki::devrec(dev);
    NTK_EXTATTR *a = d ? d->dv_extattr : nullptr;
    if (!a)
        return -1;
    __atomic_store_n(&a->lasterr, static_cast<long>(code), __ATOMIC_RELAXED);
    return 0;
}

// Codes not listed, 0 included, give ETK_BADDEV, so the result cannot signal success.
int ntk_conv_err(int code) {
    switch (code) {
    case 1: return ETK_RANGEERR;
    case 2:
    case 26: return ETK_TMOERR;
    case 3: return ETK_SIZEERR;
    case 4: return ETK_BADBRDERR;
    case 5: return ETK_NOMEMERR;
    case 6:
    case 19: return ETK_BADCMDERR;
    case 7:
    case 20: return ETK_PARAMERR;
    case 8: return ETK_FWERR;
    case 9: return ETK_SKIPRPLYERR;
    default: return ETK_BADDEV;
    }
}
}
