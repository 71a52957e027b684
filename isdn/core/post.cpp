// Delivery of every call-control event: to the adapter's hook when one is
// installed, else queued with the event runtime (which copies the data).
#include "isdn.h"
#include "kql.h"

extern "C" {

CC_PUTEVT_FN ucis_PutEvt = nullptr;

int IsdnPostCCEvent(int linedev, unsigned int type, int len, void *data, int err) {
    IsdnTlgInit();
    CC_PUTEVT_FN hook = __atomic_load_n(&ucis_PutEvt, __ATOMIC_ACQUIRE);
    if (hook) {
        int r = hook(linedev, type, len, data, err);
        isdn::trace(g_IsdnTlgExternalEvents, linedev, 0, "IsdnPostCCEvent", "event 0x%X,err 0x%X to the hook", type,
                    static_cast<unsigned>(err));
        return r;
    }
    int r = _kq_putevt(linedev, static_cast<long>(type), len, data, err);
    isdn::trace(g_IsdnTlgExternalEvents, linedev, 0, "IsdnPostCCEvent", "event 0x%X,err 0x%X queued", type,
                static_cast<unsigned>(err));
    return r;
}

int cc_WorkingUnderUC(CC_PUTEVT_FN hook) {
    __atomic_store_n(&ucis_PutEvt, hook, __ATOMIC_RELEASE);
    return 0;
}
}

namespace isdn {

int post(int dev, unsigned type, int err, EvtData &ed, int len) { return IsdnPostCCEvent(dev, type, len, ed.b, err); }

int post_bare(int dev, unsigned type, int err) { return IsdnPostCCEvent(dev, type, 0, nullptr, err); }

}  // namespace isdn
