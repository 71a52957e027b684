// The second-generation station binding: the 43-row table Qn5LqiFunc bound
// by name from libqn5lqi.so, the not-implemented defaults (last error 161
// through the library's lq_SetLastError when it has one) and one forwarder
// per row, which passes its arguments on unchanged.
#include <cerrno>

#include "bindrows.h"
#include "lqi.h"
#include "ntk.h"
#include "tlg.h"

using tki::bindrows::erase;
using tki::bindrows::Fn;

namespace {

// Each value is an index into Qn5LqiFunc, so the order here must be the order of the table's rows.
// A row added or moved in one place must be added or moved in the other, or a forwarder will call
// a different function.
enum Row {
    R_DNLDVER,
    R_FEMINFO,
    R_NUMCHAN,
    R_STATINFO,
    R_TSSGBIT,
    R_INIT,
    R_QUERY,
    R_SETLASTERR,
    R_MSGWAIT,
    R_ADDTOCONF,
    R_CHGXTDER,
    R_CLOSE,
    R_DELCONF,
    R_DELXTDCON,
    R_DSPRESCOUNT,
    R_ESTCONF,
    R_ESTXTDCON,
    R_GENRING,
    R_GENRINGEX,
    R_GENRINGCID,
    R_GENZIPTONE,
    R_GETBRDPARM,
    R_GETCB,
    R_GETCDE,
    R_GETCNFLIST,
    R_GETCTINFO,
    R_GETEVTMSK,
    R_GETXMITSLOT,
    R_LISTEN,
    R_MONCONF,
    R_OPEN,
    R_REMFROMCONF,
    R_SETBRDPARM,
    R_SETCB,
    R_SETCDE,
    R_SETEVTMSK,
    R_SETSTPARM,
    R_SETVOL,
    R_STOPFN,
    R_TSTCOM,
    R_TSTDAT,
    R_UNLISTEN,
    R_UNMONCONF,
    R_COUNT
};

// Takes a long so that device numbers and results of either width share one format; callers choose
// entry or exit through label.
void trace(unsigned label, int dev, const char *fn, long v) {
    TlgTraceVarg(g_TkiTlgModuleHandle, dev, label, "%s %ld", fn, v);
}

// The library's own last-error setter, when it exported one.
void set_lasterr(int dev, int code);

}  // namespace

extern "C" {

// Stands in for functions the library does not export. It takes just the device, so bindrows::call
// drops the other arguments before calling it. It traces itself, which puts a nested entry and
// exit inside those of the forwarder.
static int Qn5_lq_int_notimp(int dev) {
    trace(g_TkiTlgInternalEntryLabel, dev, "Qn5_lq_int_notimp", dev);
    set_lasterr(dev, ETK_INVMSG);
    trace(g_TkiTlgInternalExitLabel, dev, "Qn5_lq_int_notimp", -1);
    return -1;
}

// The default for a function that returns a string. It reuses the int default for the trace and
// the last error, then gives null, since -1 would look like a usable pointer.
static char *Qn5_lq_null_notimp(int dev) {
    Qn5_lq_int_notimp(dev);
    return nullptr;
}

// Null until lq_open stores a loaded library here, which it does after the rows are bound.
void *QN5LqiHandle;

// The names are the exact symbols bind looks up, and a misspelt one would silently stay on its
// default. ATLQ_FEMINFO alone starts with the null default, so its forwarder has to test for that
// one.
QN5_BINDENTRY Qn5LqiFunc[43] = {
    {"ATLQ_DNLDVER", erase(Qn5_lq_int_notimp)},     {"ATLQ_FEMINFO", erase(Qn5_lq_null_notimp)},
    {"ATLQ_NUMCHAN", erase(Qn5_lq_int_notimp)},     {"ATLQ_STATINFO", erase(Qn5_lq_int_notimp)},
    {"ATLQ_TSSGBIT", erase(Qn5_lq_int_notimp)},     {"Qn5LQILibraryInitialize", erase(Qn5_lq_int_notimp)},
    {"lq_QueryDevice", erase(Qn5_lq_int_notimp)},   {"lq_SetLastError", erase(Qn5_lq_int_notimp)},
    {"lq_SetMsgWaitInd", erase(Qn5_lq_int_notimp)}, {"lq_addtoconf", erase(Qn5_lq_int_notimp)},
    {"lq_chgxtder", erase(Qn5_lq_int_notimp)},      {"lq_close", erase(Qn5_lq_int_notimp)},
    {"lq_delconf", erase(Qn5_lq_int_notimp)},       {"lq_delxtdcon", erase(Qn5_lq_int_notimp)},
    {"lq_dsprescount", erase(Qn5_lq_int_notimp)},   {"lq_estconf", erase(Qn5_lq_int_notimp)},
    {"lq_estxtdcon", erase(Qn5_lq_int_notimp)},     {"lq_genring", erase(Qn5_lq_int_notimp)},
    {"lq_genringex", erase(Qn5_lq_int_notimp)},     {"lq_genringCallerID", erase(Qn5_lq_int_notimp)},
    {"lq_genziptone", erase(Qn5_lq_int_notimp)},    {"lq_getbrdparm", erase(Qn5_lq_int_notimp)},
    {"lq_getcb", erase(Qn5_lq_int_notimp)},         {"lq_getcde", erase(Qn5_lq_int_notimp)},
    {"lq_getcnflist", erase(Qn5_lq_int_notimp)},    {"lq_getctinfo", erase(Qn5_lq_int_notimp)},
    {"lq_getevtmsk", erase(Qn5_lq_int_notimp)},     {"lq_getxmitslot", erase(Qn5_lq_int_notimp)},
    {"lq_listen", erase(Qn5_lq_int_notimp)},        {"lq_monconf", erase(Qn5_lq_int_notimp)},
    {"lq_open", erase(Qn5_lq_int_notimp)},          {"lq_remfromconf", erase(Qn5_lq_int_notimp)},
    {"lq_setbrdparm", erase(Qn5_lq_int_notimp)},    {"lq_setcb", erase(Qn5_lq_int_notimp)},
    {"lq_setcde", erase(Qn5_lq_int_notimp)},        {"lq_setevtmsk", erase(Qn5_lq_int_notimp)},
    {"lq_setstparm", erase(Qn5_lq_int_notimp)},     {"lq_setvol", erase(Qn5_lq_int_notimp)},
    {"lq_stopfn", erase(Qn5_lq_int_notimp)},        {"lq_tstcom", erase(Qn5_lq_int_notimp)},
    {"lq_tstdat", erase(Qn5_lq_int_notimp)},        {"lq_unlisten", erase(Qn5_lq_int_notimp)},
    {"lq_unmonconf", erase(Qn5_lq_int_notimp)},
};
}

namespace {

// Catches a row count that differs, but not two rows in the wrong order.
static_assert(R_COUNT == 43);

// A row that still equals this value was not bound; the tests below and bindrows::call rely on
// that. The default must therefore be erased in the same way here and in the table.
const Fn kInt = erase(Qn5_lq_int_notimp);

void set_lasterr(int dev, int code) {
    const QN5_BINDENTRY &r = Qn5LqiFunc[R_SETLASTERR];
    // Without this test an unbound lq_SetLastError row would recurse without end: the default
    // calls this function, which would call the row, which is the default again. When the library
    // has no setter, the code is dropped and the caller sees just the -1.
    if (r.func != kInt)
        reinterpret_cast<void (*)(int, int)>(r.func)(dev, code);
}

// Row r with the device and the arguments, traced under the Internal labels.
template <typename R = int, typename... A> R fwd(Row r, const char *fn, int dev, A... args) {
    trace(g_TkiTlgInternalEntryLabel, dev, fn, dev);
    // The function type is built from the deduced argument types, so a forwarder's parameters must
    // match the library's function exactly. An unsigned short stays one and a char stays a char;
    // the stored pointer is untyped, so the compiler cannot notice a mismatch.
    R v = tki::bindrows::call<R>(Qn5LqiFunc[r], kInt, Qn5_lq_int_notimp, dev, args...);
    // The cast to long suits integer results but would not compile for a pointer, so the string
    // call does not come through here.
    trace(g_TkiTlgInternalExitLabel, dev, fn, static_cast<long>(v));
    return v;
}

}  // namespace

extern "C" {

// Binds the table and then lets the library set itself up. lq_open runs it before publishing the
// handle, so that no caller who sees the handle finds the table half bound.
int Qn5_lq_libinit(void *handle) {
    TlgTraceNoClientVarg(g_TkiTlgModuleHandle, g_TkiTlgInternalEntryLabel, "Qn5_lq_libinit %p", handle);
    tki::bindrows::bind(handle, Qn5LqiFunc, R_COUNT);
    // The initializer is optional. It takes no device, so the default, which expects one, must not
    // be called in its place. Its result is not looked at, and 0 is returned either way.
    if (Qn5LqiFunc[R_INIT].func != kInt)
        reinterpret_cast<int (*)(void)>(Qn5LqiFunc[R_INIT].func)();
    TlgTraceNoClientVarg(g_TkiTlgModuleHandle, g_TkiTlgInternalExitLabel, "Qn5_lq_libinit 0");
    return 0;
}

// Works on a name, before any device exists, so the default, which needs a device number, cannot
// answer for it. The -1 for an unbound row differs from the 1 that lq_open requires, and so sends
// the name to the trunk side.
int Qn5_lq_QueryDevice(char *name) {
    const QN5_BINDENTRY &r = Qn5LqiFunc[R_QUERY];
    if (r.func == kInt)
        return -1;
    return reinterpret_cast<int (*)(char *)>(r.func)(name);
}

int Qn5_lq_open(char *name, int oflags) {
    const QN5_BINDENTRY &r = Qn5LqiFunc[R_OPEN];
    // With no device there is nowhere to record a last error, so the failure is reported through
    // errno and a trace without a client.
    if (r.func == kInt) {
        TlgTraceNoClientVarg(g_TkiTlgModuleHandle, g_TkiTlgErrorLabel, "Qn5_lq_open(%s): not provided",
                             name ? name : "(null)");
        errno = EINVAL;
        return -1;
    }
    return reinterpret_cast<int (*)(char *, int)>(r.func)(name, oflags);
}

char *Qn5_ATLQ_FEMINFO(int dev) {
    // This row is compared with the null default and not with kInt, which it never starts as. The
    // call is made directly because fwd can handle neither a pointer result nor a second kind of
    // default.
    const QN5_BINDENTRY &r = Qn5LqiFunc[R_FEMINFO];
    if (r.func == erase(Qn5_lq_null_notimp))
        return Qn5_lq_null_notimp(dev);
    return reinterpret_cast<char *(*)(int)>(r.func)(dev);
}

// If the library exports no lq_close, this gives -1 like other unbound rows, and lq_close still
// unregisters the device afterwards.
int Qn5_lq_close(int dev) { return fwd(R_CLOSE, "Qn5_lq_close", dev); }
int Qn5_lq_getxmitslot(int dev, SC_TSINFO *p) { return fwd(R_GETXMITSLOT, "Qn5_lq_getxmitslot", dev, p); }
int Qn5_lq_listen(int dev, SC_TSINFO *p) { return fwd(R_LISTEN, "Qn5_lq_listen", dev, p); }
int Qn5_lq_unlisten(int dev) { return fwd(R_UNLISTEN, "Qn5_lq_unlisten", dev); }
int Qn5_lq_getctinfo(int dev, CT_DEVINFO *p) { return fwd(R_GETCTINFO, "Qn5_lq_getctinfo", dev, p); }
// The mask is passed as an unsigned short, as declared; changing its type here would also change
// the type the library's function is called through.
int Qn5_lq_setevtmsk(int dev, int event, unsigned short bitmask, int action) {
    return fwd(R_SETEVTMSK, "Qn5_lq_setevtmsk", dev, event, bitmask, action);
}
int Qn5_lq_tstcom(int dev, int tmo) { return fwd(R_TSTCOM, "Qn5_lq_tstcom", dev, tmo); }
int Qn5_lq_tstdat(int dev, int tmo) { return fwd(R_TSTDAT, "Qn5_lq_tstdat", dev, tmo); }
int Qn5_lq_genringex(int dev, unsigned short len, unsigned short mode, unsigned short cadid) {
    return fwd(R_GENRINGEX, "Qn5_lq_genringex", dev, len, mode, cadid);
}
// Both pointers are handed over unread, so whether null is accepted is up to the library.
int Qn5_lq_genringCallerID(int dev, unsigned short len, unsigned short mode, unsigned short cadid, char *oa,
                           void *rfu) {
    return fwd(R_GENRINGCID, "Qn5_lq_genringCallerID", dev, len, mode, cadid, oa, rfu);
}
// The two spare pointers are passed on too, because the library's function is called with the full
// list of four arguments.
int Qn5_lq_SetMsgWaitInd(int dev, unsigned short state, void *rfu1, void *rfu2) {
    return fwd(R_MSGWAIT, "Qn5_lq_SetMsgWaitInd", dev, state, rfu1, rfu2);
}
int Qn5_ATLQ_DNLDVER(int dev) { return fwd(R_DNLDVER, "Qn5_ATLQ_DNLDVER", dev); }
// param stays a char all the way, with its sign where char is signed; no code is checked here,
// unlike in nlq_setbrdparm.
int Qn5_lq_setbrdparm(int dev, char param, void *valuep) {
    return fwd(R_SETBRDPARM, "Qn5_lq_setbrdparm", dev, param, valuep);
}
int Qn5_lq_getbrdparm(int dev, char param, void *valuep) {
    return fwd(R_GETBRDPARM, "Qn5_lq_getbrdparm", dev, param, valuep);
}
int Qn5_ATLQ_STATINFO(int dev, char *p) { return fwd(R_STATINFO, "Qn5_ATLQ_STATINFO", dev, p); }
int Qn5_lq_genziptone(int dev) { return fwd(R_GENZIPTONE, "Qn5_lq_genziptone", dev); }
// The party array and its count go through unchecked, so numpty must match what cdt holds. When
// the row is unbound, confID is left unwritten and -1 is returned.
int Qn5_lq_estconf(int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID) {
    return fwd(R_ESTCONF, "Qn5_lq_estconf", dev, cdt, numpty, confattr, confID);
}
int Qn5_lq_delconf(int dev, int confID) { return fwd(R_DELCONF, "Qn5_lq_delconf", dev, confID); }
int Qn5_lq_addtoconf(int dev, int confID, LQ_CDT *cdt) {
    return fwd(R_ADDTOCONF, "Qn5_lq_addtoconf", dev, confID, cdt);
}
int Qn5_lq_remfromconf(int dev, int confID, LQ_CDT *cdt) {
    return fwd(R_REMFROMCONF, "Qn5_lq_remfromconf", dev, confID, cdt);
}
int Qn5_lq_setcb(int dev, int param, LQ_CDT *cdt, void *valuep) {
    return fwd(R_SETCB, "Qn5_lq_setcb", dev, param, cdt, valuep);
}
// Calls the row without fwd and so without the Internal entry and exit traces; an unbound row
// still gives -1 and the default's own trace.
int Qn5_lq_getcb(int dev, int param, LQ_CDT *cdt, void *valuep) {
    return tki::bindrows::call<int>(Qn5LqiFunc[R_GETCB], kInt, Qn5_lq_int_notimp, dev, param, cdt, valuep);
}
int Qn5_lq_getcde(int dev, int confID, LQ_CDT *cdt) { return fwd(R_GETCDE, "Qn5_lq_getcde", dev, confID, cdt); }
int Qn5_lq_setcde(int dev, int confID, LQ_CDT *cdt) { return fwd(R_SETCDE, "Qn5_lq_setcde", dev, confID, cdt); }
int Qn5_lq_monconf(int dev, int confID, int *lts) { return fwd(R_MONCONF, "Qn5_lq_monconf", dev, confID, lts); }
int Qn5_lq_unmonconf(int dev, int confID) { return fwd(R_UNMONCONF, "Qn5_lq_unmonconf", dev, confID); }
// Also called without the Internal traces, unlike Qn5_lq_genringex, which goes through fwd.
int Qn5_lq_genring(int dev, unsigned short len, unsigned short mode) {
    return tki::bindrows::call<int>(Qn5LqiFunc[R_GENRING], kInt, Qn5_lq_int_notimp, dev, len, mode);
}
int Qn5_lq_setvol(int dev, int steps, int type) { return fwd(R_SETVOL, "Qn5_lq_setvol", dev, steps, type); }
int Qn5_lq_getevtmsk(int dev, int event, unsigned short *bitmaskp) {
    return fwd(R_GETEVTMSK, "Qn5_lq_getevtmsk", dev, event, bitmaskp);
}
int Qn5_lq_stopfn(int dev, int fctid) { return fwd(R_STOPFN, "Qn5_lq_stopfn", dev, fctid); }
int Qn5_ATLQ_NUMCHAN(int dev) { return fwd(R_NUMCHAN, "Qn5_ATLQ_NUMCHAN", dev); }
int Qn5_ATLQ_TSSGBIT(int dev) { return fwd(R_TSSGBIT, "Qn5_ATLQ_TSSGBIT", dev); }
int Qn5_lq_chgxtder(int dev, int xid, LQ_CDT *cdt) { return fwd(R_CHGXTDER, "Qn5_lq_chgxtder", dev, xid, cdt); }
// Untraced in the same way, while the calls that establish or change an extended connection are
// traced.
int Qn5_lq_delxtdcon(int dev, int xid) {
    return tki::bindrows::call<int>(Qn5LqiFunc[R_DELXTDCON], kInt, Qn5_lq_int_notimp, dev, xid);
}
int Qn5_lq_estxtdcon(int dev, LQ_CDT *cdt, int *xid) { return fwd(R_ESTXTDCON, "Qn5_lq_estxtdcon", dev, cdt, xid); }
int Qn5_lq_dsprescount(int dev, int *res_count) { return fwd(R_DSPRESCOUNT, "Qn5_lq_dsprescount", dev, res_count); }
// numpty and cdt are output areas the caller provides; nothing here limits how much is written to
// them, and on an unbound row they keep their old contents.
int Qn5_lq_getcnflist(int dev, int confID, int *numpty, LQ_CDT *cdt) {
    return fwd(R_GETCNFLIST, "Qn5_lq_getcnflist", dev, confID, numpty, cdt);
}
// Unlike nlq_setstparm, this neither restricts param nor tests valuep for null.
int Qn5_lq_setstparm(int dev, char param, void *valuep) {
    return fwd(R_SETSTPARM, "Qn5_lq_setstparm", dev, param, valuep);
}
}
