// Open and close of conferencing devices. The first open that finds the
// second-generation conferencing library loads and binds it (a failed load
// is tried again by the next open); a name it claims opens there and is
// marked. Any other device opens as a trunk device, and a shared-stream
// board gets its zeroed 192-byte conference table.
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <shared_mutex>

#include "gen.h"
#include "mxrq.h"
#include "tlg.h"

namespace {

std::mutex g_mxr_open_critical;

int open_second(char *name, int oflags) {
    int dev = reinterpret_cast<int (*)(char *, int)>(Qn5MxrFunc[tki::mxr::R_OPEN].func)(name, oflags);
    if (dev != -1) {
        tki::gen::mark(dev);
        if (TlgRegisterClient(g_TkiTlgModuleHandle, dev, name) == 1)
            TlgTraceMessageVarg("TlgRegisterClient() in mxr_open() for %s failed\n", name ? name : "(null)");
    }
    return dev;
}

}  // namespace

extern "C" {

int mxr_open(char *name, int oflags) {
    using namespace tki::mxr;
    TkiTlgInit();
    tki::Entry tr(0, "mxr_open");
    std::lock_guard<std::mutex> g(g_mxr_open_critical);
    if (!QN5MxrHandle) {
        if (void *h = dlopen("libqn5mxr.so", RTLD_NOW)) {
            QN5MxrHandle = h;
            Qn5_mxr_libinit(h);
        }
    }
    if (QN5MxrHandle && bound(R_QUERY) && bound(R_OPEN) &&
        reinterpret_cast<int (*)(char *)>(Qn5MxrFunc[R_QUERY].func)(name) == 1)
        return tr.ret(open_second(name, oflags));
    int dev = tk_open(name, oflags);
    if (dev == -1)
        return tr.ret(-1);
    if (kq_claimdev(dev) == -1) {
        errno = EINVAL;
        tk_close(dev);
        return tr.ret(-1);
    }
    // Only a shared-stream device keeps a conference table; a device of
    // another family opens without one.
    if (NTK_DEVSTRUCT *d = tki::devrec(dev)) {
        auto *tbl = static_cast<unsigned char *>(_tk_malloc(MAX_DSP_BUFSIZ));
        if (!tbl) {
            errno = ENOMEM;
            tk_close(dev);
            return tr.ret(-1);
        }
        std::memset(tbl, 0, MAX_DSP_BUFSIZ);
        // The event decoder reads the table under the same lock.
        std::unique_lock<std::shared_mutex> t(tki::table_lock());
        std::free(d->dv_dptr);
        d->dv_dptr = tbl;
    }
    return tr.ret(dev);
}

int mxr_close(int devh) {
    TkiTlgInit();
    tki::Entry tr(devh, "mxr_close");
    if (!tki::gen::second(devh))
        return tr.ret(tk_close(devh));
    int rc = tki::mxr::call(tki::mxr::R_CLOSE, devh);
    if (TlgUnRegisterClient(g_TkiTlgModuleHandle, devh) == 1)
        TlgTraceMessageVarg("TlgUnfRegisterClient() in mxr_close() for %d failed\n", devh);
    return tr.ret(rc);
}
}
