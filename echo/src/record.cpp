// Echo-cancelled recording: the record runs on the csp device, always
// asynchronously; a synchronous caller waits for the voice channel's
// completion (224) or error (137) event.
#include <cstdio>

#include "echo.h"

namespace {
using RecFn = int (*)(int, VC_IOTT *, DV_TPT *, VC_XPB *, unsigned short);
using StreamFn = int (*)(int, DV_TPT *, VC_XPB *, EC_WRITEFN, unsigned short);

constexpr long kRecordWaitMs = 10000;
constexpr unsigned short kAsync = 0x8000;
constexpr unsigned short kUioLast = 0x14;  // user I/O, last entry
constexpr long kEvtEcRecorded = 224;
constexpr long kEvtError = 137;

// Installs user I/O functions on the csp device. The voice library takes
// them only with a place for the previous ones (which are not restored).
bool install_uio(int ddd, int csp, VC_UIO uio) {
    VC_UIO previous{};
    if (vc_setdevuio(csp, &uio, &previous) == 0)
        return true;
    ec::trace(ddd, g_CspTlgErrorLabel,
              "(vc_setdevuio() < 0) Success, \t\t\t\t\tLast error set to: EVC_SYSTEM On ddd: %d", ddd);
    vc_set_lasterr(ddd, EVC_SYSTEM);
    return false;
}

// Starts the record on the csp device and, for a synchronous caller, waits.
int record_on_csp(int ddd, int csp, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode,
                  const char *failline) {
    int rc = vc_reciottdata(csp, iotp, tptp, xpbp, kAsync);
    if (rc < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, failline, ddd);
        ec::copy_lasterr(ddd, csp);
    }
    if (rc == -1 || (mode & kAsync))
        return rc;
    return ec::await_record(ddd);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace ec {
int await_record(int ddd) {
    long pairs[] = {2, ddd, kEvtEcRecorded, ddd, kEvtError};
    long left = _kq_oredscanevt(pairs, kRecordWaitMs);
    // The wait gives the time left after an event.
    return left >= 0 ? 0 : static_cast<int>(left);
}
}  // namespace ec

extern "C" long _ec_dummy_seek(int, long offset, int) { return offset; }

extern "C" int ec_reciottdata(int ddd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode) {
    ec::Guard g(ddd, "ec_reciottdata", true);
    const ec::Args args(g, "ddd: %d, iottp: %p, tptp: %p, xpbp: %p, mode: %hu", ddd, static_cast<void *>(iotp),
                        static_cast<void *>(tptp), static_cast<void *>(xpbp), mode);
    int rc = 0;
    if (ec::forward<RecFn>(ddd, ec_qn5_reciottdata_t, rc, ddd, iotp, tptp, xpbp, mode))
        return g.ret(rc, "ec_reciottdata() Return func_table[ec_qn5_reciottdata_t].fptr() %d");
    int csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device()) < 0 )) Success");
        return g.fail();
    }
    VC_UIO uio{};
    vc_getuio(&uio);
    if (!install_uio(ddd, csp, uio))
        return g.fail();
    rc = record_on_csp(ddd, csp, iotp, tptp, xpbp, mode,
                       "(vc_reciottdata() < 0 ) Success,\t\t\t\t\tLast error set to ATDV_LASTERR() on ddd: %d");
    return g.ret(rc, "ec_reciottdata() Return rc: %d");
}

extern "C" int ec_stream(int ddd, DV_TPT *tptp, VC_XPB *xpbp, EC_WRITEFN writefn, unsigned short mode) {
    ec::Guard g(ddd, "ec_stream", true);
    const ec::Args args(g, "ddd: %d, tptp: %p, xpbp: %p, callback: %p, mode: %hu", ddd, static_cast<void *>(tptp),
                        static_cast<void *>(xpbp), reinterpret_cast<void *>(writefn), mode);
    // The exit repeats the arguments without the callback.
    char xargs[128];
    std::snprintf(xargs, sizeof xargs, "ddd: %d, tptp: %p, xpbp: %p, mode: %hu", ddd, static_cast<void *>(tptp),
                  static_cast<void *>(xpbp), mode);
    g.exit_args(xargs);
    int rc = 0;
    if (ec::forward<StreamFn>(ddd, ec_qn5_stream_t, rc, ddd, tptp, xpbp, writefn, mode))
        return g.ret(rc, "ec_stream() Return func_table[ec_qn5_stream_t].fptr(): %d");
    int csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device()) < 0 ) Success");
        return g.fail();
    }
    // The channel's record holds the transfer entry: its handle must index
    // the device table and carry a record.
    int handle = kq_claimdev(ddd);
    if (handle < 0 || handle >= VC_MAX_DEVICES || !vc_handle[handle].vc_devp) {
        g.no_exit();  // this refusal has always ended on the entry lines
        return g.fail(EVC_BADDEV);
    }
    if (!writefn)
        return ec::refuse(g, EVC_BADPARM,
                          "(callback == NULL) Success, \t\t\t\t\tLast error set to: EVC_BADPARM On ddd: %d");
    if (!install_uio(ddd, csp, VC_UIO{nullptr, writefn, &_ec_dummy_seek}))
        return g.fail();
    VC_IOTT *entry = &vc_handle[handle].vc_devp->dv_iott;
    *entry = VC_IOTT{};
    entry->io_type = kUioLast;
    entry->io_fhandle = ddd;
    entry->io_offset = 0;
    entry->io_length = -1;
    rc = record_on_csp(ddd, csp, entry, tptp, xpbp, mode,
                       "(vc_reciottdata() < 0 ) Success, \t\t\t\t\tLast error set to: ATDV_LASTERR() On ddd: %d");
    return g.ret(rc, "ec_stream() Return rc: %d");
}

#pragma GCC diagnostic pop
