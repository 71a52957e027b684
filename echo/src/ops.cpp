// Routing of the echo-cancel reference input, re-arming and stopping: the
// voice channel does the work, the csp device is re-armed and stopped with it.
#include "echo.h"

namespace {
using TsFn = int (*)(int, SC_TSINFO *);
using DevFn = int (*)(int);
using StopFn = int (*)(int, unsigned long, unsigned short);

const char kPairFailed[] = "((csp = _ec_is_valid_device()) < 0) Success";
}  // namespace

// On a first-generation channel the slot is read from the voice channel itself, but the call still
// insists on a csp pairing, and the first such call may open the csp device. A failed pairing is
// reported ahead of a NULL sc_tsinfop.
extern "C" int ec_getxmitslot(int ddd, SC_TSINFO *sc_tsinfop) {
    ec::Guard g(ddd, "ec_getxmitslot", true);
    const ec::Args args(g, "ddd: %d, tsinfop: %p", ddd, static_cast<void *>(sc_tsinfop));
    int rc = 0;
    // True means the call was forwarded, not that it succeeded: rc may be negative. The pointer
    // goes through before the NULL check below.
    if (ec::forward<TsFn>(ddd, ec_qn5_getxmitslot_t, rc, ddd, sc_tsinfop))
        return g.ret(rc, "ec_getxmitslot Return func_table[ec_qn5_getxmitslot_t].fptr(ddd, tsinfop): %d");
    // The pairing has already put its error code on ddd, so only the trace line and the failure
    // result are left to do.
    if (_ec_is_valid_device(ddd) < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, kPairFailed);
        return g.fail();
    }
    if (!sc_tsinfop)
        return ec::refuse(g, EVC_BADPARM,
                          "(tsinfop == NULL) Success,\t\t\t\t\tLast error set to EVC_BADPARM on ddd: %d");
    return g.ret(vc_getxmitslotecr(ddd, sc_tsinfop), "ec_getxmitslot() Return rc: %d");
}

extern "C" int ec_listen(int ddd, SC_TSINFO *sc_tsinfop) {
    ec::Guard g(ddd, "ec_listen", true);
    const ec::Args args(g, "ddd: %d, tsinfop: %p", ddd, static_cast<void *>(sc_tsinfop));
    int rc = 0;
    if (ec::forward<TsFn>(ddd, ec_qn5_listen_t, rc, ddd, sc_tsinfop))
        return g.ret(rc, "ec_listen() Return func_table[ec_qn5_listen_t].fptr(ddd, tsinfop): %d");
    // No pairing and no pointer check here: sc_tsinfop reaches the voice library as given.
    return g.ret(vc_listenecr(ddd, sc_tsinfop), "ec_listen() Return rc: %d");
}

extern "C" int ec_unlisten(int ddd) {
    ec::Guard g(ddd, "ec_unlisten", true);
    const ec::Args args(g, "ddd: %d", ddd);
    int rc = 0;
    if (ec::forward<DevFn>(ddd, ec_qn5_unlisten_t, rc, ddd))
        return g.ret(rc, "ec_unlisten Return func_table[ec_qn5_unlisten_t].fptr(): %d");
    return g.ret(vc_unlistenecr(ddd), "ec_unlisten() Return rc: %d");
}

extern "C" int ec_rearm(int ddd) {
    ec::Guard g(ddd, "ec_rearm", true);
    const ec::Args args(g, "ddd: %d", ddd);
    int rc = 0;
    if (ec::forward<DevFn>(ddd, ec_qn5_rearm_t, rc, ddd))
        return g.ret(rc, "ec_rearm() Return func_table[ec_qn5_rearm_t].fptr(ddd): %d");
    int csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device(ddd)) < 0) Success");
        return g.fail();
    }
    rc = vc_rearm(ddd);
    // The csp device is re-armed only after the voice channel returned 0; otherwise that result
    // goes back and csp is left alone.
    if (rc == 0)
        rc = vc_rearm(csp);
    return g.ret(rc, "ec_rearm() Return rc: %d");
}

extern "C" int ec_stopch(int ddd, unsigned long flags, unsigned short mode) {
    ec::Guard g(ddd, "ec_stopch", true);
    const ec::Args args(g, "ddd: %d, flags: %lu, mode: %hu", ddd, flags, mode);
    int rc = 0;
    if (ec::forward<StopFn>(ddd, ec_qn5_stopch_t, rc, ddd, flags, mode))
        return g.ret(rc, "ec_stopch() Return func_table[ec_qn5_stopch_t].fptr(): %d");
    // The pairing is required whatever flags holds, even when only the voice channel is to be
    // stopped.
    int csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device()) < 0 ) Success");
        return g.fail();
    }
    // Bit 0 selects the voice channel, bit 1 the csp device: flags 3 stops both, voice channel
    // first, while flags 4 stops neither and returns the 0 that rc started with.
    if (flags & 1)
        rc = vc_stopch(ddd, mode);
    if (flags & 2) {
        rc = vc_stopch(csp, mode);
        if (rc < 0) {
            ec::trace(ddd, g_CspTlgErrorLabel,
                      "((rc= vc_stopch()) < 0 ) Success, \t\t\t\t\tLast error set to: ATDV_LASTERR() On ddd: %d", ddd);
            // The failed stop left its code on csp, but the caller knows only ddd, so the code is
            // copied to where ATDV_LASTERR(ddd) finds it.
            ec::copy_lasterr(ddd, csp);
        }
    }
    return g.ret(rc, "ec_stopch() Return rc: %d");
}
