// Open of a device bound by name on the shared stream: the first open of the
// process opens and registers the stream; then the bind, the table entry,
// the runtime registration, the attribute record and the open sequence
// (device information, open count, event mask, idle state on the driver's
// first open). Any failure unwinds what the open acquired.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>

#include "ntk.h"
#include "tlg.h"

namespace tki {

// The standard attribute functions (attr.cpp), registered in this order.
struct AttrRow {
    int index;
    KQ_ATTRFN fn;
};
extern const AttrRow kAttrRows[];
extern const int kAttrRowCount;

namespace {

int setup_stream() {
    _ntk_init();
    int fd = kv_open(ntk_devname, O_RDWR);
    if (fd < 0)
        return -1;
    int id = _kq_streamreg(fd, fd, _ntk_evtretriever);
    if (id < 0) {
        int e = errno;
        kv_close(fd);
        errno = e;
        return -1;
    }
    ntk_gblctl.ntk_fd = fd;
    ntk_gblctl.ntk_ddd = id;
    return 0;
}

}  // namespace

void teardown_stream_if_idle() {
    if (ntk_gblctl.ntk_opencnt != 0)
        return;
    int e = errno;
    _kq_streamdereg(ntk_gblctl.ntk_ddd);
    kv_close(ntk_gblctl.ntk_fd);
    ntk_gblctl.ntk_fd = -1;
    ntk_gblctl.ntk_ddd = 0;
    errno = e;
}

void free_record(NTK_DEVSTRUCT *devp) {
    if (!devp)
        return;
    std::free(devp->dv_extattr);
    std::free(devp->dv_dptr);
    delete devp;
}

void clear_entry(unsigned h) {
    std::unique_lock<std::shared_mutex> g(table_lock());
    __atomic_store_n(&ntk_handle[h].ntk_flags, 0u, __ATOMIC_RELEASE);
    ntk_handle[h].ntk_devp = nullptr;
    ntk_handle[h].ntk_ddd = 0;
}

namespace {

struct OpenState {
    NTK_DEVSTRUCT *devp = nullptr;
    int handle = -1;
    int ddd = -1;
    bool entry = false;  // the entry is ours
    bool counted = false;  // the open count includes the device
};

void unwind(OpenState &st) {
    int saved = errno;
    if (st.counted) {
        ntk_gblctl.ntk_opencnt--;
        _kq_remove(st.ddd, NTK_KEY_EXTATTR);
    }
    if (st.handle >= 0) {
        unsigned h = static_cast<unsigned>(st.handle);
        if (st.entry && st.ddd > 0) {
            if (_ntk_unbind(static_cast<unsigned short>(h)) != 0)
                tr_error(st.ddd, "ntk_open: unbind of handle %u failed", h);
        } else {
            kvrn::drvmsg::unbind_nowait(drv(), h);
        }
        if (st.ddd > 0)
            _kq_deregdev(st.ddd);
        if (st.entry)
            clear_entry(h);
    }
    free_record(st.devp);
    teardown_stream_if_idle();
    errno = saved;
}

}  // namespace
}  // namespace tki

extern "C" {

void _ntk_init(void) {
    std::memset(&ntk_gblctl, 0, sizeof ntk_gblctl);
    ntk_gblctl.ntk_fd = -1;
    std::memset(ntk_handle, 0, sizeof ntk_handle);
}

int ntk_open(char *name, int oflags) {
    using namespace tki;
    TkiTlgInit();
    Entry tr(0, "ntk_open");
    (void)oflags;
    // The bind carries 32 name bytes with the terminating zero.
    if (!name || std::strlen(name) > 31) {
        tr_error(0, "ntk_open: device name missing or longer than 31 characters");
        errno = EINVAL;
        return tr.ret(-1);
    }
    std::unique_lock<std::mutex> lk(open_critical());
    if (ntk_gblctl.ntk_opencnt == 0 && setup_stream() != 0) {
        tr_error(0, "ntk_open: %s unavailable, errno %d", ntk_devname, errno);
        return tr.ret(-1);
    }
    OpenState st;
    auto fail = [&] {
        unwind(st);
        return tr.ret(-1);
    };
    st.devp = new (std::nothrow) NTK_DEVSTRUCT();
    if (!st.devp) {
        errno = ENOMEM;
        return fail();
    }
    st.handle = _ntk_sendbind(name);
    if (st.handle == -1)
        return fail();
    unsigned h = static_cast<unsigned>(st.handle);
    if (h >= TK_MAXDEVS) {
        errno = EMLINK;
        return fail();
    }
    if (ntk_handle[h].ntk_flags & NTK_BOUND) {
        // The name is open in this process already: its entry stays as it is.
        tr_error(ntk_handle[h].ntk_ddd, "ntk_open: %s is already open in this process", name);
        kvrn::drvmsg::unbind_nowait(drv(), h);
        st.handle = -1;
        errno = EBUSY;
        return fail();
    }
    st.ddd = _kq_regdev(st.handle);
    if (st.ddd < 0) {
        st.ddd = -1;
        return fail();
    }
    if (_kq_regseterr(st.ddd, ntk_set_lasterr) < 0)
        return fail();
    st.devp->dv_handle = h;
    ntk_handle[h].ntk_ddd = st.ddd;
    ntk_handle[h].ntk_devp = st.devp;
    __atomic_store_n(&ntk_handle[h].ntk_flags, NTK_BOUND, __ATOMIC_RELEASE);
    st.entry = true;
    NTK_DEVSTRUCT *devp = st.devp;
    st.devp = nullptr;  // owned by the entry now
    auto fail_bound = [&] {
        st.devp = devp;
        return fail();
    };

    devp->dv_extattr = static_cast<NTK_EXTATTR *>(std::calloc(1, sizeof(NTK_EXTATTR)));
    if (!devp->dv_extattr) {
        errno = ENOMEM;
        return fail_bound();
    }
    ntk_gblctl.ntk_opencnt++;
    st.counted = true;
    if (_kq_deposit(st.ddd, NTK_KEY_EXTATTR, devp->dv_extattr) == -1)
        return fail_bound();
    if (ntk_setstdatr(devp) == -1)
        return fail_bound();
    for (int i = 0; i < kAttrRowCount; ++i)
        _kq_regattr(st.ddd, kAttrRows[i].index, kAttrRows[i].fn);
    unsigned int count = 0;
    if (_ntk_getopencnt(st.ddd, &count) != 0)
        return fail_bound();
    if (ntk_sendmask(st.ddd) == -1)
        return fail_bound();
    if (count == 1 && _ntk_setidlestate(st.ddd, 1) != 0)
        return fail_bound();
    return tr.ret(st.ddd);
}
}
