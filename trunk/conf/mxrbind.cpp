// The second-generation conferencing binding: the 24-row table Qn5MxrFunc
// bound by name from libqn5mxr.so, each row starting on the default that
// answers -1 with last error 161 through the library's mxr_SetLastError.
#include "mxrq.h"

#include "tlg.h"

namespace tki::mxr {

int notimp(int dev) {
    TlgTraceVarg(g_TkiTlgModuleHandle, dev, g_TkiTlgErrorLabel, "Qn5_mxr_int_notimp(%d): not provided", dev);
    // The test keeps this from calling itself without end: an unbound setter row still holds
    // Qn5_mxr_int_notimp, which leads straight back here.
    if (bound(R_SETLASTERR))
        reinterpret_cast<void (*)(int, int)>(Qn5MxrFunc[R_SETLASTERR].func)(dev, ETK_INVMSG);
    return -1;
}

}  // namespace tki::mxr

namespace {
int Qn5_mxr_int_notimp(int dev) { return tki::mxr::notimp(dev); }
}  // namespace

namespace tki::mxr {

// A const at namespace scope has internal linkage unless it was first declared extern. The call
// template in mxrq.h refers to this object from other sources, so the declaration must stay.
extern const bindrows::Fn kDefault;
const bindrows::Fn kDefault = bindrows::erase(Qn5_mxr_int_notimp);

// A row counts as bound once its pointer differs from the default, so each row of the table must
// start on exactly this function.
bool bound(Row r) { return Qn5MxrFunc[r].func != kDefault; }

}  // namespace tki::mxr

extern "C" {

// Null until mxr_open loads the library; mxr_open sets it under its own lock, just before the rows
// are bound.
void *QN5MxrHandle;

// The rows are indexed by enum Row, so both must keep the same order: R_OPEN is 18, and row 18 is
// "mxr_open". A new row needs its enumerator at the same position and a larger array.
QN5_BINDENTRY Qn5MxrFunc[24] = {
    {"mxr_DeleteAllConferences", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"Qn5MxrLibraryInitialize", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_QueryDevice", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_SetLastError", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_addtoconf", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_close", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_delconf", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_dsprescount", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_estconf", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_evtstatus", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_getatibits", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_getatibitsEx", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_getbrdparm", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_getcde", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_getcnflist", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_getdigitmsk", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_gettalkers", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_monconf", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_open", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_remfromconf", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_setbrdparm", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_setcde", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_setdigitmsk", tki::bindrows::erase(Qn5_mxr_int_notimp)},
    {"mxr_unmonconf", tki::bindrows::erase(Qn5_mxr_int_notimp)},
};

int Qn5_mxr_libinit(void *handle) {
    using namespace tki::mxr;
    // Binding comes first, since the library's initializer is itself reached through a row. Its
    // result is not passed on: the function returns 0 with or without it.
    tki::bindrows::bind(handle, Qn5MxrFunc, R_COUNT);
    if (bound(R_INIT))
        reinterpret_cast<int (*)(void)>(Qn5MxrFunc[R_INIT].func)();
    return 0;
}
}
