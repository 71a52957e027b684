// Stand-in of the second-generation CSP library "libqn5csp.so": the nine
// ec_ entries that the echo-canceller library binds by name. Each records
// its call and answers the result a test chose, else -1.
#include "qn5_standin.h"
#include "standin_format.h"
#include "vcxx.h"

namespace {

// Shared body of the ec_ entries: it journals the already joined arguments, then looks up the
// chosen result with -1 as default. The "%s" keeps percent signs in args from being read as a
// format.
long answer(const char *name, const std::string &args) {
    qn5_record(name, "%s", args.c_str());
    return qn5_result(name, -1);
}

}  // namespace

extern "C" {

// Nothing here writes through valuep, so the caller's variable keeps its content even when the
// test chooses a success result.
QN5_EXPORT int ec_getparm(int ddd, unsigned long parm, void *valuep) {
    return static_cast<int>(answer("ec_getparm", qn5si::args(ddd, parm, valuep)));
}
QN5_EXPORT int ec_setparm(int ddd, unsigned long parm, void *valuep) {
    return static_cast<int>(answer("ec_setparm", qn5si::args(ddd, parm, valuep)));
}
QN5_EXPORT int ec_getxmitslot(int ddd, SC_TSINFO *sc_tsinfop) {
    return static_cast<int>(answer("ec_getxmitslot", qn5si::args(ddd, sc_tsinfop)));
}
QN5_EXPORT int ec_listen(int ddd, SC_TSINFO *sc_tsinfop) {
    return static_cast<int>(answer("ec_listen", qn5si::args(ddd, sc_tsinfop)));
}
QN5_EXPORT int ec_unlisten(int ddd) { return static_cast<int>(answer("ec_unlisten", qn5si::args(ddd))); }
QN5_EXPORT int ec_rearm(int ddd) { return static_cast<int>(answer("ec_rearm", qn5si::args(ddd))); }
QN5_EXPORT int ec_stopch(int ddd, unsigned long flags, unsigned short mode) {
    return static_cast<int>(answer("ec_stopch", qn5si::args(ddd, flags, mode)));
}
// Returns at once without starting any input; the structures are passed on only as pointers.
QN5_EXPORT int ec_reciottdata(int ddd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    return static_cast<int>(answer("ec_reciottdata", qn5si::args(ddd, iotp, tptp, xpbp, mode)));
}
QN5_EXPORT int ec_stream(int ddd, DV_TPT *tptp, VC_XPB *xpbp, int (*writefn)(int, char *, unsigned),
                         unsigned short mode) {
    // The cast gives the callback an object pointer type so that it can be listed like the other
    // addresses. writefn is not called here, so the caller gets no data through it.
    return static_cast<int>(answer("ec_stream", qn5si::args(ddd, tptp, xpbp, reinterpret_cast<void *>(writefn), mode)));
}
}
