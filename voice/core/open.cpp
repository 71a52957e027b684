// vc_open: binds a first-generation voice device to a driver handle on the
// shared stream (opened, pushed and registered by the first open of the
// process), attaches its records to the table entry and runs the open
// sequence: attributes, open count, channel set-up on the first open of a
// channel, event mask, idle state. Any failure unwinds what was acquired.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <shared_mutex>

#include "vc_core.h"
#include "vc_open.h"

namespace vcx {

namespace {
// Readers of the handle table share this lock; release_entry takes it exclusively to detach an
// entry's pointers. A thread that holds it shared must not call release_entry, which would wait
// for it forever.
std::shared_mutex g_table_lock;
// The address of this tag is what gets deposited, so it needs static storage.
const unsigned int g_qn5_tag = 129;

// The attribute functions registered for every device, in registration order.
struct AttrRow {
    int index;
    KQ_ATTRFN fn;
};
const AttrRow kAttrRows[] = {
    {KQ_ATTR_DRVVER, reinterpret_cast<KQ_ATTRFN>(&vc_drvver)},
    {KQ_ATTR_FEATURE, reinterpret_cast<KQ_ATTRFN>(&vc_feature)},
    {KQ_ATTR_ERRMSGP, reinterpret_cast<KQ_ATTRFN>(&vc_errmsgp)},
    {KQ_ATTR_IRQNUM, reinterpret_cast<KQ_ATTRFN>(&vc_irqnum)},
    {KQ_ATTR_LASTERR, reinterpret_cast<KQ_ATTRFN>(&vc_lasterr)},
    {KQ_ATTR_LIBVER, reinterpret_cast<KQ_ATTRFN>(&vc_libver)},
    {KQ_ATTR_NAMEP, reinterpret_cast<KQ_ATTRFN>(&vc_namep)},
    {KQ_ATTR_RAMADDR, reinterpret_cast<KQ_ATTRFN>(&vc_ramaddr)},
    {KQ_ATTR_SUBDEVS, reinterpret_cast<KQ_ATTRFN>(&vc_subdevs)},
    {KQ_ATTR_TECH, reinterpret_cast<KQ_ATTRFN>(&vc_tech)},
    {KQ_ATTR_TYPE, reinterpret_cast<KQ_ATTRFN>(&vc_type)},
};
}  // namespace

// Serializes opens and guards the open count and the stream's set-up and teardown. As a local
// static it is constructed on first use, whatever the order of static initialization.
std::mutex &open_mutex() {
    static std::mutex m;
    return m;
}

void table_lock_shared() { g_table_lock.lock_shared(); }
void table_unlock_shared() { g_table_lock.unlock_shared(); }

void release_entry(unsigned handle) {
    VC_HANDLE *e = &vc_handle[handle];
    VC_DEVSTRUCT *devp;
    unsigned char *cmds;
    unsigned char *ud;
    {
        // The entry is emptied under the exclusive lock and its memory freed only afterwards, so a
        // reader that holds the shared lock while it uses these pointers never sees them freed.
        // Null pointers are fine here, as when an open failed before dv_extattr was allocated.
        std::unique_lock<std::shared_mutex> g(g_table_lock);
        __atomic_store_n(&e->vc_flags, 0u, __ATOMIC_RELEASE);
        devp = e->vc_devp;
        cmds = e->vc_cmdbufs;
        ud = e->vc_udatap;
        e->vc_devp = nullptr;
        e->vc_cmdbufs = nullptr;
        e->vc_udatap = nullptr;
        e->vc_ddd = 0;
    }
    parm_reset(handle);
    if (devp && devp->dv_extattr)
        std::free(devp->dv_extattr->pIottExp);  // the device's copy of a WAVE play chain
    if (devp)
        std::free(devp->dv_extattr);
    std::free(devp);
    std::free(cmds);
    std::free(ud);
}

namespace {

// The stream is opened, pushed and registered by the first open (count 0).
int setup_stream() {
    // Wipes the control block and the handle table, so it has to come before the stream's
    // descriptor and identifier are stored, and may run only while no device is open.
    _vc_init();
    int fd = kv_open(gendev_name, O_RDWR);
    if (fd < 0)
        return -1;
    if (_vc_pushmod(fd, bdm_name) != 0) {
        // Closing the stream can change errno, so the cause of the failure is kept across it.
        int e = errno;
        kv_close(fd);
        errno = e;
        return -1;
    }
    int id = _kq_streamreg(fd, fd, _vc_evtretriever);
    if (id == -1) {
        int e = errno;
        kv_close(fd);
        errno = e;
        return -1;
    }
    vc_gblctl.vc_strfd = fd;
    vc_gblctl.vc_strid = id;
    return 0;
}

void teardown_stream() {
    // Deregistered while the descriptor is still open, so the event retriever is not left
    // registered on a closed one.
    _kq_streamdereg(vc_gblctl.vc_strid);
    kv_close(vc_gblctl.vc_strfd);
    vc_gblctl.vc_strfd = -1;
    vc_gblctl.vc_strid = 0;
}

// What a running open has acquired so far, read by unwind. The buffer pointers are set only while
// the open itself owns them; once the table entry has them they are null here.
struct OpenState {
    VC_DEVSTRUCT *devp = nullptr;
    unsigned char *cmds = nullptr;
    unsigned char *ud = nullptr;
    VC_EXTATTR *attr = nullptr;
    int handle = -1;
    bool entry_ours = false;  // the bind found a free entry and we attached to it
    bool counted = false;  // the open count includes this device
    int ddd = -1;
};

// Undoes a failed open; called with open_mutex held.
void unwind(OpenState &st) {
    int saved = errno;
    // The deposited attribute record is withdrawn before release_entry frees it.
    if (st.counted) {
        vc_gblctl.vc_opencnt--;
        _kq_remove(st.ddd, VC_KEY_EXTATTR);
    }
    if (st.entry_ours) {
        unsigned h = static_cast<unsigned>(st.handle);
        // VCH_BOUND is set only after the device number is registered. Without it the driver's
        // bind is dropped without waiting for an answer.
        if (vc_handle[h].vc_flags & VCH_BOUND) {
            if (_vc_unbind(st.handle) != 0)
                tr_error(st.ddd, "unbind of handle %d failed during open", st.handle);
        } else {
            unbind_nowait(h);
        }
        release_entry(h);
        if (st.ddd > 0)
            _kq_deregdev(st.ddd);
    } else {
        if (st.devp)
            std::free(st.devp->dv_extattr);
        std::free(st.devp);
        std::free(st.cmds);
        std::free(st.ud);
    }
    // A failed first open takes the count from 1 back to 0 and closes the stream. If another
    // device is open, the count stays above 0 and the stream is kept.
    if (vc_gblctl.vc_opencnt == 0)
        teardown_stream();
    errno = saved;
}

}  // namespace
}  // namespace vcx

extern "C" {

void _vc_init(void) {
    std::memset(&vc_gblctl, 0, sizeof vc_gblctl);
    std::memset(&iocblk, 0, sizeof iocblk);
    for (unsigned h = 0; h < VC_MAX_DEVICES; ++h) {
        std::memset(&vc_handle[h], 0, sizeof vc_handle[h]);
        vcx::parm_reset(h);
    }
}

int _vc_pushmod(int fd, const char *module) { return kv_ioctl(fd, I_PUSH, module) == -1 ? -1 : 0; }

int vc_open(const char *name, int oflags) {
    using namespace vcx;
    EntryGuard g(0, "vc_open");
    vc_TSFInit();
    load_qn5_from_open();
    // A name that this library recognizes is opened there and its result returned as it is, even
    // -1; the driver path below is not tried.
    if (name && QN5VcxxLibHandle && QN5_vc_QueryDevice(const_cast<char *>(name)) == 0) {
        int dev = QN5_vc_open(const_cast<char *>(name), oflags);
        if (dev != -1)
            _kq_deposit(dev, VC_KEY_QN5TAG, const_cast<unsigned int *>(&g_qn5_tag));
        return g.ret(dev);
    }
    // The bind carries at most 32 bytes of name with its NUL.
    if (!name || std::strlen(name) >= 32) {
        // A name of 31 characters still fits with its NUL; one of 32 is refused here, before the
        // lock is taken or the stream touched.
        tr_error(0, "vc_open: device name missing or too long");
        errno = EINVAL;
        return g.fail();
    }
    if (ensure_xferbufs() != 0) {
        errno = ENOMEM;
        return g.fail();
    }

    std::unique_lock<std::mutex> lk(open_mutex());
    if (vc_gblctl.vc_opencnt == 0 && setup_stream() != 0) {
        int e = errno;
        tr_error(0, "vc_open: driver stream %s unavailable, errno %d", gendev_name, e);
        errno = e;
        return g.fail();
    }
    OpenState st;
    // Must be called with the lock held, since unwind changes the open count and may close the
    // stream.
    auto fail = [&]() {
        unwind(st);
        lk.unlock();
        return g.fail();
    };
    st.devp = static_cast<VC_DEVSTRUCT *>(std::calloc(1, sizeof(VC_DEVSTRUCT)));
    st.cmds = static_cast<unsigned char *>(std::calloc(VC_NCMDBUFS, VC_CMDBUF_SZ));
    // A size of 0 is raised to 1 because calloc may return null for 0 bytes, which would pass for
    // lack of memory.
    st.ud = static_cast<unsigned char *>(std::calloc(1, _vc_max_udata_sz ? _vc_max_udata_sz : 1));
    if (!st.devp || !st.cmds || !st.ud) {
        errno = ENOMEM;
        return fail();
    }

    st.handle = _vc_sendbind(name);
    if (st.handle == -1)
        return fail();
    if (static_cast<unsigned>(st.handle) >= VC_MAX_DEVICES) {
        // Unbound here because unwind leaves the driver's bind alone while entry_ours is false.
        unbind_nowait(static_cast<unsigned>(st.handle));
        errno = EMLINK;
        return fail();
    }
    unsigned h = static_cast<unsigned>(st.handle);
    // The handle belongs to an earlier open. With entry_ours still false, unwind frees only this
    // call's buffers and leaves that open's bind and entry intact.
    if (vc_handle[h].vc_flags & VCH_BOUND) {
        tr_error(vc_handle[h].vc_ddd, "vc_open: %s is already open in this process", name);
        errno = EBUSY;
        return fail();
    }
    st.entry_ours = true;
    st.ddd = _kq_regdev(st.handle);
    if (st.ddd == -1)
        return fail();
    st.devp->dv_handle = h;
    vc_handle[h].vc_ddd = st.ddd;
    vc_handle[h].vc_devp = st.devp;
    vc_handle[h].vc_cmdbufs = st.cmds;
    vc_handle[h].vc_udatap = st.ud;
    st.devp = nullptr;
    st.cmds = nullptr;
    st.ud = nullptr;
    // Set last and with release order, so a thread that sees the flag through an acquire load also
    // sees the pointers stored above.
    __atomic_store_n(&vc_handle[h].vc_flags, static_cast<unsigned>(VCH_BOUND), __ATOMIC_RELEASE);
    VC_DEVSTRUCT *devp = vc_handle[h].vc_devp;

    if (_kq_regseterr(st.ddd, vc_set_lasterr) < 0)
        return fail();
    set_send_state(devp, VC_SEND_IDLE);
    set_rcv_state(devp, VC_RCV_IDLE);

    devp->dv_extattr = static_cast<VC_EXTATTR *>(std::calloc(1, sizeof(VC_EXTATTR)));
    if (!devp->dv_extattr) {
        errno = ENOMEM;
        return fail();
    }
    // Raised before the lock is let go below. Another open then finds a count above 0 and does not
    // run setup_stream, which would wipe the table.
    vc_gblctl.vc_opencnt++;
    st.counted = true;
    if (_kq_deposit(st.ddd, VC_KEY_EXTATTR, devp->dv_extattr) == -1)
        return fail();

    lk.unlock();
    int rc = vc_setstdatr(devp);
    // Taken again before the result is tested, as the failure path needs it.
    lk.lock();
    if (rc == -1)
        return fail();

    for (const AttrRow &r : kAttrRows)
        _kq_regattr(st.ddd, r.index, r.fn);

    unsigned int opencnt = 0;
    if (_vc_getopencnt(st.ddd, &opencnt) != 0)
        return fail();

    long devtype = ATVC_DEVTYPE(st.ddd);
    if (devtype == -1)
        return fail();
    if (devtype == DT_VCCH) {
        // This is the device's own open count, not vc_opencnt, which counts the devices of this
        // process. A later open skips the channel set-up.
        if (opencnt == 1) {
            if (vc_setbulkparm(static_cast<unsigned short>(h)) != 0)
                return fail();
            if (vc_getbulkparm(static_cast<unsigned short>(h)) != 0)
                return fail();
            if (vc_setien(st.ddd, VC_CHAN_IENABLE) != 0)
                return fail();
            if (vc_initdigbuf(st.ddd, 3) != 0)
                return fail();
        }
        // vc_setien stores this itself on a first open; a later open skips that call and still
        // needs the mask in its new record.
        devp->dv_ienable = VC_CHAN_IENABLE;
        // The 6 does not reach the driver, as vc_sendmask sends zeros for every mask. Unlike
        // vc_setien it waits for the answer, so a refusal fails the open.
        if (vc_sendmask(st.ddd, 6) != 0)
            return fail();
    }
    if (opencnt == 1 && _vc_setidlestate(st.ddd, CS_IDLE) != 0)
        return fail();

    lk.unlock();
    int ddd = st.ddd;
    // The guard was created with device 0 because no number existed yet; it is given the real one
    // now.
    g.exit_dev(ddd);
    g.ret(ddd);
    g.leave();
    // A failed registration is only traced; the device stays open and its number is returned.
    if (TlgRegisterClient(g_VceTlgModuleHandle, ddd, name) == 1)
        TlgTraceMessageVarg("TlgRegisterClient() in vc_open() for %s failed\n", name);
    return ddd;
}
}
