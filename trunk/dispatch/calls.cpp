// The public trunk calls and extended attributes: each finds the table of
// the device's family and calls the slot of its name with its arguments
// unchanged, returning the slot's result.
#include "taglist.h"
#include "../frame/ntk.h"

// Builds one public call from its return type, name, parenthesised parameter list and
// parenthesised argument list. The name serves three times: as the function, as the traced string
// and as the member of TK_FUNCTBL, so all three must agree. The first parameter must be called
// devh, because the body uses it. For example, tk_strtdn calls tki::funcs(devh).tk_strtdn(devh).
// The result is kept in its own type and converted to long just for the trace.
#define TKI_CALL(type, name, params, args)                                                                             \
    type name params {                                                                                                 \
        tki::Entry tr(devh, #name);                                                                                    \
        type r = tki::funcs(devh).name args;                                                                           \
        tr.ret(static_cast<long>(r));                                                                                  \
        return r;                                                                                                      \
    }

extern "C" {

// Written out by hand because the macro's static_cast to long does not compile for a pointer
// result. The trace gets 0 for a pointer and -1 for null; the caller gets the pointer itself.
char *ATTK_BDSGBIT(int devh) {
    tki::Entry tr(devh, "ATTK_BDSGBIT");
    char *r = tki::funcs(devh).ATTK_BDSGBIT(devh);
    tr.ret(r ? 0 : -1);
    return r;
}

// A handle without a tag is served by spanfunc, so these calls have no error path of their own for
// an unknown device. A new call needs a member of the same name in TK_FUNCTBL, an entry at the
// matching position in both spanfunc and tkifunc, and a bind in qn5tk_libinit; without that bind
// its slot in qn5func stays null.
TKI_CALL(long, ATTK_BDMODE, (int devh), (devh))
TKI_CALL(long, ATTK_DNLDVER, (int devh), (devh))
TKI_CALL(long, ATTK_IDLEST, (int devh), (devh))
TKI_CALL(long, ATTK_ROMVER, (int devh), (devh))
TKI_CALL(long, ATTK_STATUS, (int devh), (devh))
TKI_CALL(long, ATTK_TSMODE, (int devh), (devh))
TKI_CALL(long, ATTK_TSSGBIT, (int devh), (devh))
TKI_CALL(int, tk_assignxmitslot, (int devh, SC_TSINFO *sc_tsinfop, unsigned short passwd), (devh, sc_tsinfop, passwd))
TKI_CALL(int, tk_dial, (int devh, char *dialstr, int tmo), (devh, dialstr, tmo))
TKI_CALL(int, tk_getctinfo, (int devh, CT_DEVINFO *ct_devinfop), (devh, ct_devinfop))
TKI_CALL(int, tk_getevtmsk, (int devh, int event, unsigned short *bitmaskp), (devh, event, bitmaskp))
TKI_CALL(int, tk_getparm, (int devh, unsigned long param, void *valuep), (devh, param, valuep))
TKI_CALL(int, tk_getxmitslot, (int devh, SC_TSINFO *sc_tsinfop), (devh, sc_tsinfop))
TKI_CALL(int, tk_listen, (int devh, SC_TSINFO *sc_tsinfop), (devh, sc_tsinfop))
TKI_CALL(int, tk_mtfcn, (int devh, unsigned char fncid, int tmo), (devh, fncid, tmo))
TKI_CALL(int, tk_rundiag, (int devh, int tmo, char *diagbufp), (devh, tmo, diagbufp))
TKI_CALL(int, tk_setalrm, (int devh, unsigned int mode), (devh, mode))
TKI_CALL(int, tk_setevtmsk, (int devh, int event, unsigned short bitmask, int action), (devh, event, bitmask, action))
TKI_CALL(int, tk_setidle, (int devh, unsigned int state), (devh, state))
TKI_CALL(int, tk_setparm, (int devh, unsigned long param, void *valuep), (devh, param, valuep))
TKI_CALL(int, tk_setsigmod, (int devh, unsigned int mode), (devh, mode))
TKI_CALL(int, tk_settssig, (int devh, unsigned short bitmask, int action), (devh, bitmask, action))
TKI_CALL(int, tk_settssigsim, (int devh, unsigned short bitmask), (devh, bitmask))
TKI_CALL(int, tk_strtdn, (int devh), (devh))
TKI_CALL(int, tk_tstcom, (int devh, int tmo), (devh, tmo))
TKI_CALL(int, tk_tstdat, (int devh, int tmo), (devh, tmo))
TKI_CALL(int, tk_unassignxmitslot, (int devh, unsigned short passwd), (devh, passwd))
TKI_CALL(int, tk_unlisten, (int devh), (devh))
TKI_CALL(int, tk_xmitalrm, (int devh, unsigned char alrmtype, unsigned int state), (devh, alrmtype, state))
TKI_CALL(int, tk_xmittone, (int devh, unsigned int state), (devh, state))
TKI_CALL(int, tk_xmitwink, (int devh, int tmo), (devh, tmo))
TKI_CALL(int, tk_sendevt, (int devh, unsigned long evttype, void *evtdatap, short evtlen, unsigned short flags),
         (devh, evttype, evtdatap, evtlen, flags))
}
