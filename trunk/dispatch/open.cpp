// The public trunk open and close: the back end is chosen once by tk_open
// (second-generation name, existing node path, else a name on the shared
// stream) and recorded with the descriptor in the tag list.
#include <cerrno>
#include <unistd.h>

#include "kvos.h"
#include "taglist.h"
#include "tlg.h"
#include "../frame/ntk.h"

extern "C" {

int tk_open(char *name, int oflags) {
    TkiTlgInit();
    tki::Entry tr(0, "tk_open");
    tki::qn5_load();
    int rc;
    int tag;
    if (__atomic_load_n(&QN5TkiHandle, __ATOMIC_ACQUIRE) && Qn5tk_QueryDevice(name) == 1) {
        tag = TK_QN5;
        rc = qn5func.tk_open(name, oflags);
    } else if (name && kv_access(name, F_OK) == 0) {
        tag = TK_TKI;
        rc = tki::tkifunc.tk_open(name, oflags);
    } else {
        tag = TK_SPAN;
        rc = tki::spanfunc.tk_open(name, oflags);
    }
    // A device the list cannot hold would be served by the wrong family:
    // it is closed again and the open fails.
    if (rc != -1 && !tki::tag_insert(rc, tag)) {
        tki::tr_error(rc, "tk_open: %d trunk devices are open already", TK_MAXDEVS);
        const TK_FUNCTBL &t = tag == TK_QN5 ? qn5func : tag == TK_TKI ? tki::tkifunc : tki::spanfunc;
        t.tk_close(rc);
        errno = EMFILE;
        rc = -1;
    }
    if (TlgRegisterClient(g_TkiTlgModuleHandle, rc, name) == 1)
        TlgTraceMessageVarg("TlgRegisterClient() in tk_open() for %s failed\n", name ? name : "(null)");
    return tr.ret(rc);
}

int tk_close(int devh) {
    TkiTlgInit();
    tki::Entry tr(devh, "tk_close");
    int rc = -1;
    if (devh != 0) {
        rc = tki::funcs(devh).tk_close(devh);
        if (rc != -1)
            tki::tag_delete(devh);
    }
    if (TlgUnRegisterClient(g_TkiTlgModuleHandle, devh) == 1)
        TlgTraceMessageVarg("TlgUnRegisterClient() in tk_close() for %d failed\n", devh);
    return tr.ret(rc);
}
}
