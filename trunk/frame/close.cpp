// Close of a shared-stream device: unbind, deregistration, release of its
// records and entry, and the stream's close with the last device. The
// device leaves the runtime even when its unbind fails, so no descriptor is
// left pointing at a freed record.
#include <cerrno>

#include "ntk.h"
#include "tlg.h"

extern "C" {

int ntk_close(int dev) {
    using namespace tki;
    TkiTlgInit();
    Entry tr(dev, "ntk_close");
    int result = 0;
    {
        std::lock_guard<std::mutex> lk(open_critical());
        int h = kq_claimdev(dev);
        NTK_DEVSTRUCT *devp = h >= 0 ? bound(static_cast<unsigned>(h)) : nullptr;
        if (!devp) {
            tr_error(dev, "ntk_close: not an open device");
            errno = EINVAL;
            return tr.ret(-1);
        }
        if (_ntk_unbind(static_cast<unsigned short>(h)) != 0) {
            tr_error(dev, "ntk_close: unbind of handle %d failed", h);
            errno = EINVAL;
            result = -1;
        }
        _kq_remove(dev, NTK_KEY_EXTATTR);
        if (_kq_deregdev(dev) != 0)
            result = -1;
        clear_entry(static_cast<unsigned>(h));
        free_record(devp);
        ntk_gblctl.ntk_opencnt--;
        teardown_stream_if_idle();
    }
    if (TlgUnRegisterClient(g_TkiTlgModuleHandle, dev) == 1)
        TlgTraceMessageVarg("TlgUnRegisterClient() in ntk_close() for %d failed\n", dev);
    return tr.ret(result);
}
}
