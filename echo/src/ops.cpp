// Routing of the echo-cancel reference input, re-arming and stopping: the
// voice channel does the work, the csp device is re-armed and stopped with it.
#include <cstdio>

#include "echo.h"

namespace {
using TsFn = int (*)(int, SC_TSINFO *);
using DevFn = int (*)(int);
using StopFn = int (*)(int, unsigned long, unsigned short);

const char kPairFailed[] = "((csp = _ec_is_valid_device()) < 0) Success";
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

extern "C" int ec_getxmitslot(int ddd, SC_TSINFO *sc_tsinfop) {
    CspTlgInit();
    char args[64];
    std::snprintf(args, sizeof args, "ddd: %d, tsinfop: %p", ddd, static_cast<void *>(sc_tsinfop));
    ec::trace_enter(ddd, "ec_getxmitslot", args);
    int rc = 0;
    if (ec::forward<TsFn>(ddd, ec_qn5_getxmitslot_t, rc, ddd, sc_tsinfop))
        return ec::trace_exit(ddd, args,
                              "ec_getxmitslot Return func_table[ec_qn5_getxmitslot_t].fptr(ddd, tsinfop): %d", rc);
    if (_ec_is_valid_device(ddd) < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, kPairFailed);
        return ec::trace_exit(ddd, args, "ec_getxmitslot() Return -1", -1);
    }
    if (!sc_tsinfop)
        return ec::refuse(ddd, EVC_BADPARM,
                          "(tsinfop == NULL) Success,\t\t\t\t\tLast error set to EVC_BADPARM on ddd: %d", args,
                          "ec_getxmitslot() Return -1");
    return ec::trace_exit(ddd, args, "ec_getxmitslot() Return rc: %d", vc_getxmitslotecr(ddd, sc_tsinfop));
}

extern "C" int ec_listen(int ddd, SC_TSINFO *sc_tsinfop) {
    CspTlgInit();
    char args[64];
    std::snprintf(args, sizeof args, "ddd: %d, tsinfop: %p", ddd, static_cast<void *>(sc_tsinfop));
    ec::trace_enter(ddd, "ec_listen", args);
    int rc = 0;
    if (ec::forward<TsFn>(ddd, ec_qn5_listen_t, rc, ddd, sc_tsinfop))
        return ec::trace_exit(ddd, args, "ec_listen() Return func_table[ec_qn5_listen_t].fptr(ddd, tsinfop): %d", rc);
    return ec::trace_exit(ddd, args, "ec_listen() Return rc: %d", vc_listenecr(ddd, sc_tsinfop));
}

extern "C" int ec_unlisten(int ddd) {
    CspTlgInit();
    char args[32];
    std::snprintf(args, sizeof args, "ddd: %d", ddd);
    ec::trace_enter(ddd, "ec_unlisten", args);
    int rc = 0;
    if (ec::forward<DevFn>(ddd, ec_qn5_unlisten_t, rc, ddd))
        return ec::trace_exit(ddd, args, "ec_unlisten Return func_table[ec_qn5_unlisten_t].fptr(): %d", rc);
    return ec::trace_exit(ddd, args, "ec_unlisten() Return rc: %d", vc_unlistenecr(ddd));
}

extern "C" int ec_rearm(int ddd) {
    CspTlgInit();
    char args[32];
    std::snprintf(args, sizeof args, "ddd: %d", ddd);
    ec::trace_enter(ddd, "ec_rearm", args);
    int rc = 0;
    if (ec::forward<DevFn>(ddd, ec_qn5_rearm_t, rc, ddd))
        return ec::trace_exit(ddd, args, "ec_rearm() Return func_table[ec_qn5_rearm_t].fptr(ddd): %d", rc);
    int csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device(ddd)) < 0) Success");
        return ec::trace_exit(ddd, args, "ec_rearm() Return -1", -1);
    }
    rc = vc_rearm(ddd);
    if (rc == 0)
        rc = vc_rearm(csp);
    return ec::trace_exit(ddd, args, "ec_rearm() Return rc: %d", rc);
}

extern "C" int ec_stopch(int ddd, unsigned long flags, unsigned short mode) {
    CspTlgInit();
    char args[80];
    std::snprintf(args, sizeof args, "ddd: %d, flags: %lu, mode: %hu", ddd, flags, mode);
    ec::trace_enter(ddd, "ec_stopch", args);
    int rc = 0;
    if (ec::forward<StopFn>(ddd, ec_qn5_stopch_t, rc, ddd, flags, mode))
        return ec::trace_exit(ddd, args, "ec_stopch() Return func_table[ec_qn5_stopch_t].fptr(): %d", rc);
    int csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device()) < 0 ) Success");
        return ec::trace_exit(ddd, args, "ec_stopch() Return -1", -1);
    }
    if (flags & 1)
        rc = vc_stopch(ddd, mode);
    if (flags & 2) {
        rc = vc_stopch(csp, mode);
        if (rc < 0) {
            ec::trace(ddd, g_CspTlgErrorLabel,
                      "((rc= vc_stopch()) < 0 ) Success, \t\t\t\t\tLast error set to: ATDV_LASTERR() On ddd: %d", ddd);
            ec::copy_lasterr(ddd, csp);
        }
    }
    return ec::trace_exit(ddd, args, "ec_stopch() Return rc: %d", rc);
}

#pragma GCC diagnostic pop
