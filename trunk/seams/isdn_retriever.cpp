// The ISDN retriever of the shared stream; the ISDN code fills it. Until
// then an ISDN message is reported on the stream id as a system error.
#include "../frame/seams.h"
#include "tki.h"

extern "C" EV_EBLK *is_evtretriever(int ddd, unsigned char *ctl, int ctllen, unsigned char *data, int datalen) {
    (void)ctl;
    (void)ctllen;
    (void)data;
    (void)datalen;
    _kq_putevt(ddd, TKEV_ERREVT, 0, nullptr, ETK_SYSTEM);
    return nullptr;
}
