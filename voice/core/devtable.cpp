// The process-wide device table (indexed by driver handle), the stream's
// globals and the small per-device setters that the event runtime and every
// operation use. Entries are read without a lock: an entry's records are
// attached before VCH_BOUND is set and cleared only after the unbind.
#include <cerrno>
#include <mutex>

#include "kvnames.h"
#include "vc_core.h"

extern "C" {
VC_HANDLE vc_handle[VC_MAX_DEVICES];
VC_GBLCTL vc_gblctl;
struct strioctl iocblk;
const char *gendev_name = "/dev/kvln";
const char *bdm_name = "knqp";

// A device without an attribute record also yields 0, so 0 does not prove that the device is a
// board.
int is_chan(int dev) {
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    return (attr && attr->devtype == DT_VCCH) ? 1 : 0;
}

// Does nothing but return -1 when the device has no attribute record.
int vc_set_lasterr(int dev, int code) {
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (!attr)
        return -1;
    attr->lasterr = static_cast<unsigned int>(code);
    return 0;
}

int vc_set_cstevt(int dev, int evt) {
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (!attr)
        return -1;
    attr->cstevt = static_cast<unsigned short>(evt);
    return 0;
}

int _vc_isqn5(int dev) {
    const unsigned int *tag = static_cast<const unsigned int *>(_kq_claim(dev, VC_KEY_QN5TAG));
    return (tag && *tag == 129) ? 1 : 0;
}
}

namespace vcx {

// The acquire load ensures that a thread which sees VCH_BOUND also sees the records attached
// before the flag was set.
VC_HANDLE *bound_entry(unsigned handle) {
    if (!handle_ok(handle))
        return nullptr;
    VC_HANDLE *e = &vc_handle[handle];
    if (!(__atomic_load_n(&e->vc_flags, __ATOMIC_ACQUIRE) & VCH_BOUND))
        return nullptr;
    return e;
}

// A null result has two forms: an unknown device sets errno and leaves *handlep alone, while an
// unbound entry still fills in *handlep and does not set errno here.
VC_DEVSTRUCT *devrec_of(int dev, unsigned *handlep) {
    int h = kq_claimdev(dev);
    if (h == -1) {
        errno = EINVAL;
        return nullptr;
    }
    if (handlep)
        *handlep = static_cast<unsigned>(h);
    VC_HANDLE *e = bound_entry(static_cast<unsigned>(h));
    return e ? e->vc_devp : nullptr;
}

// Checks only that the device has a handle, not that its entry is bound; bound_entry tests that.
int claim(int dev) {
    int h = kq_claimdev(dev);
    if (h == -1)
        errno = EINVAL;
    return h;
}

// Tells the two failures apart through errno: EINVAL for an unknown device, ENOMEM for a missing
// buffer. which is the cmdbuf index: 0 command, 1 stop, 2 state.
int claim_bufs(int dev, int which, bool need_data) {
    int h = claim(dev);
    if (h == -1)
        return -1;
    unsigned u = static_cast<unsigned>(h);
    if (!cmdbuf(u, which) || (need_data && !udata(u))) {
        errno = ENOMEM;
        return -1;
    }
    return h;
}

VC_EXTATTR *attr_of(VC_DEVSTRUCT *devp) { return devp ? devp->dv_extattr : nullptr; }

int stream_fd() { return vc_gblctl.vc_strfd; }

// op_seen runs first, so the event is noted before a waiter can take it from the queue.
void post(int ddd, long evt, long len, const void *data, long err) {
    op_seen(ddd, evt);
    _kq_putevt(ddd, evt, len, const_cast<void *>(data), err);
}

void post_error(int ddd, const Msg &m, long err, long len, const void *data) {
    post(ddd, vc_error_type(m.ctl), len, data, err);
}

void msleep(long duration_ms) { kvrn_sleep_ms(duration_ms); }

namespace {
const kvrn::NameRow kIoStates[] = {
    {0, "none"},
    {VC_SEND_IDLE, "send idle"},
    {VC_SENDING, "sending"},
    {VC_SEND_LAST, "last sent"},
    {VC_RCV_IDLE, "receive idle"},
    {VC_RECEIVING, "receiving"},
    {VC_RCV_LAST, "last received"},
};

// Replaces only the bits under mask, so the send and receive states can share dv_flags. For
// example, flags 0x35 with mask 0x0F and state 0x02 become 0x32.
void set_state(VC_DEVSTRUCT *devp, unsigned mask, unsigned state, const char *side) {
    unsigned old = devp->dv_flags & mask;
    devp->dv_flags = (devp->dv_flags & ~mask) | (state & mask);
    tr_internal("handle %u: %s state %s -> %s", devp->dv_handle, side, kvrn::name_of(kIoStates, old, "mixed"),
                kvrn::name_of(kIoStates, state & mask, "mixed"));
}
}  // namespace

void set_send_state(VC_DEVSTRUCT *devp, unsigned state) { set_state(devp, VC_SEND_MASK, state, "send"); }
void set_rcv_state(VC_DEVSTRUCT *devp, unsigned state) { set_state(devp, VC_RCV_MASK, state, "receive"); }

namespace {
// One lock for the whole process: the contexts are per thread, but all of them point here.
std::mutex put_lock;

// Every fault other than NoMemory is recorded as a time-out.
void record_fault(int dev, drvmsg::Fault f) {
    vc_set_lasterr(dev, f == drvmsg::Fault::NoMemory ? EVC_SYSTEM : EVC_TIMEOUT);
}
}  // namespace

// Refilled on each call, so a stream opened or closed since the last one is picked up. The
// reference is to the calling thread's own context, which its next call overwrites.
const drvmsg::Context &drv() {
    static thread_local drvmsg::Context ctx;
    ctx.strfd = vc_gblctl.vc_strfd;
    ctx.strid = vc_gblctl.vc_strid;
    ctx.put_lock = &put_lock;
    ctx.timeout = sync_tmout;
    ctx.unit = drvmsg::TimeUnit::ms;
    ctx.bad_handle = KV_BADHANDLE;
    ctx.fault = record_fault;
    return ctx;
}

}  // namespace vcx
