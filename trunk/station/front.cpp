// Open and close of station devices and the calls a station shares with a
// trunk device. A name the loaded second-generation library claims opens
// there and is marked; every other station opens as a trunk device, whose
// family tag chooses the table of the other station calls.
#include <dlfcn.h>

#include "gen.h"
#include "lqi.h"
#include "ntk.h"
#include "tlg.h"

extern "C" {

int lq_open(char *name, int oflags) {
    TkiTlgInit();
    // The device is traced as 0 because no descriptor exists until one of the opens below returns.
    tki::Entry tr(0, "lq_open");
    if (!__atomic_load_n(&QN5LqiHandle, __ATOMIC_ACQUIRE)) {
        // Tried again at every open until a load succeeds.
        if (void *h = dlopen("libqn5lqi.so", RTLD_NOW)) {
            // The rows must be bound before the handle is stored: the release store pairs with the
            // acquire loads, so a thread that sees a non-null handle also sees the bound table.
            Qn5_lq_libinit(h);
            __atomic_store_n(&QN5LqiHandle, h, __ATOMIC_RELEASE);
        }
    }
    // Just the answer 1 claims the name. A library without lq_QueryDevice yields -1 here, and the
    // name then opens as a trunk device.
    if (__atomic_load_n(&QN5LqiHandle, __ATOMIC_ACQUIRE) && Qn5_lq_QueryDevice(name) == 1) {
        int dev = Qn5_lq_open(name, oflags);
        // Once the library has claimed a name, a failed open is returned as it is and not retried
        // as a trunk device. The mark is set here because the later calls choose their library by
        // it.
        if (dev != -1) {
            tki::gen::mark(dev);
            // A failed registration is traced but does not fail the open.
            if (TlgRegisterClient(g_TkiTlgModuleHandle, dev, name) == 1)
                TlgTraceMessageVarg("TlgRegisterClient() in lq_open() for %s failed\n", name ? name : "(null)");
        }
        return tr.ret(dev);
    }
    return tr.ret(tk_open(name, oflags));
}

int lq_close(int devh) {
    TkiTlgInit();
    tki::Entry tr(devh, "lq_close");
    // The mark picks the library that opened the device, so an unmarked one goes back to tk_close
    // and is not unregistered here.
    if (!tki::gen::second(devh))
        return tr.ret(tk_close(devh));
    // The close result is kept so that the unregistering, which runs whatever that result was,
    // cannot change what the caller gets.
    int rc = Qn5_lq_close(devh);
    if (TlgUnRegisterClient(g_TkiTlgModuleHandle, devh) == 1)
        TlgTraceMessageVarg("TlgUnRegisterClient() in lq_close() for %d failed\n", devh);
    return tr.ret(rc);
}

// Defines one exported call that picks its target by the mark. The parameter list must name the
// device devh, since the body uses that name, and args must carry its own parentheses because it
// is pasted directly after the function name.
#define LQ_SHARED(name, fwd, trunk, params, args)                                                                      \
    int name params {                                                                                                  \
        TkiTlgInit();                                                                                                  \
        tki::Entry tr(devh, #name);                                                                                    \
        return tr.ret(tki::gen::second(devh) ? fwd args : trunk args);                               \
    }

LQ_SHARED(lq_getxmitslot, Qn5_lq_getxmitslot, tk_getxmitslot, (int devh, SC_TSINFO *tsinfop), (devh, tsinfop))
LQ_SHARED(lq_listen, Qn5_lq_listen, tk_listen, (int devh, SC_TSINFO *tsinfop), (devh, tsinfop))
LQ_SHARED(lq_unlisten, Qn5_lq_unlisten, tk_unlisten, (int devh), (devh))
LQ_SHARED(lq_getctinfo, Qn5_lq_getctinfo, tk_getctinfo, (int devh, CT_DEVINFO *devinfop), (devh, devinfop))
LQ_SHARED(lq_setevtmsk, Qn5_lq_setevtmsk, tk_setevtmsk, (int devh, int event, unsigned short bitmask, int action),
          (devh, event, bitmask, action))
LQ_SHARED(lq_tstcom, Qn5_lq_tstcom, tk_tstcom, (int devh, int tmo), (devh, tmo))
LQ_SHARED(lq_tstdat, Qn5_lq_tstdat, tk_tstdat, (int devh, int tmo), (devh, tmo))

int lq_genringex(int devh, unsigned short len, unsigned short mode, unsigned short cadid) {
    TkiTlgInit();
    tki::Entry tr(devh, "lq_genringex");
    // Ringing with a cadence has no trunk call to fall back on, so an unmarked device gets -1 and
    // nothing is sent.
    if (!tki::gen::second(devh))
        return tr.ret(-1);
    return tr.ret(Qn5_lq_genringex(devh, len, mode, cadid));
}

int lq_genringCallerID(int devh, unsigned short len, unsigned short mode, unsigned short cadid, char *oa, void *rfu) {
    TkiTlgInit();
    tki::Entry tr(devh, "lq_genringCallerID");
    // As in lq_genringex, an unmarked device is refused before the caller's pointers are passed
    // on.
    if (!tki::gen::second(devh))
        return tr.ret(-1);
    return tr.ret(Qn5_lq_genringCallerID(devh, len, mode, cadid, oa, rfu));
}

long ATLQ_DNLDVER(int devh) {
    TkiTlgInit();
    tki::Entry tr(devh, "ATLQ_DNLDVER");
    return tr.ret(ATTK_DNLDVER(devh));
}
}
