// vc_close: unbinds the device, frees its records and, with the last open
// device of the process, closes the shared stream.
#include <cerrno>
#include <cstdint>

#include "vc_core.h"
#include "vc_open.h"

// Takes the device down in order: driver unbind, event registration, table entry and last the
// shared stream, which the unbind still needs. If the unbind fails, the device keeps its
// registration and its entry.
extern "C" int vc_close(int dev) {
    using namespace vcx;
    EntryGuard g(dev, "vc_close");
    if (g.forward(QN5_vc_close))
        return g.result();
    void *pair = _kq_claim(dev, VC_KEY_ECPAIR);
    if (pair)
        vc_close(static_cast<int>(reinterpret_cast<std::intptr_t>(pair)));

    int handle = kq_claimdev(dev);
    // The entry must also name this device, so that a handle whose entry belongs to another device
    // is not unbound.
    if (handle == -1 || !bound_entry(static_cast<unsigned>(handle)) || vc_handle[handle].vc_ddd != dev) {
        errno = EINVAL;
        return g.fail();
    }
    if (_vc_unbind(handle) != 0) {
        errno = EINVAL;
        return g.fail();
    }
    _kq_deregdev(dev);
    release_entry(static_cast<unsigned>(handle));

    int result = 0;
    {
        std::lock_guard<std::mutex> g(open_mutex());
        // Tested before the decrement, so 1 means this is the last open device.
        if (vc_gblctl.vc_opencnt == 1) {
            _kq_streamdereg(vc_gblctl.vc_strid);
            result = kv_close(vc_gblctl.vc_strfd);
            vc_gblctl.vc_strfd = -1;
            vc_gblctl.vc_strid = 0;
        }
        vc_gblctl.vc_opencnt--;
    }
    TlgUnRegisterClient(g_VceTlgModuleHandle, dev);
    return g.ret(result);
}
