// ec_getparm and ec_setparm: device 0 holds the process-wide transfer size;
// on a channel a few parameters go to the csp device or to the channel's
// attribute record, all others to the channel.
#include <cstdio>

#include "echo.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

bool is_speech(unsigned long parm) {
    return parm == VCCH_SPEECHSNR || parm == VCCH_SPEECHTHRESH || parm == VCCH_SPEECHPLAYTRIGG ||
        parm == VCCH_SPEECHPLAYWINDOW;
}

VC_EXTATTR *extattr(int ddd) { return static_cast<VC_EXTATTR *>(_kq_claim(ddd, VC_KEY_EXTATTR)); }

using ParmFn = int (*)(int, unsigned long, void *);
using VcParmFn = int (*)(int, unsigned int, void *);

// The trace lines of one direction's shared channel path: reading and
// writing word them differently, each with ddd in its %d.
struct ChannelLines {
    const char *no_value;  // valuep is NULL
    const char *xfer_size;  // the transfer size asked of a channel
    const char *vad;  // the csp device failed the VAD parameter
};

enum class Path {
    refused,  // the guard holds the refusal's -1
    settled,  // rc holds the result
    own,  // csp is set; the parameter is the direction's own to handle
};

// The path both directions share on a channel: the channel needs its csp
// device and a value; the transfer size belongs to device 0 alone and VAD
// goes to the csp device through vc, its last error copied onto ddd.
Path channel_path(ec::Guard &g, int ddd, unsigned long parm, void *valuep, VcParmFn vc, const ChannelLines &lines,
                  int &csp, int &rc) {
    csp = _ec_is_valid_device(ddd);
    if (csp < 0) {
        ec::trace(ddd, g_CspTlgErrorLabel, "((csp = _ec_is_valid_device()) < 0) Success");
        g.fail();
        return Path::refused;
    }
    if (!valuep) {
        ec::refuse(g, EVC_BADPARM, lines.no_value);
        return Path::refused;
    }
    if (parm == ECCH_XFERBUFFERSIZE) {
        ec::trace(ddd, g_CspTlgErrorLabel, lines.xfer_size, ddd);
        vc_set_lasterr(ddd, EEC_UNSUPPORTED);
        rc = -1;
        return Path::settled;
    }
    if (parm == ECCH_VADINITIATED) {
        rc = vc(csp, static_cast<unsigned>(parm), valuep);
        if (rc < 0) {
            ec::trace(ddd, g_CspTlgErrorLabel, lines.vad, ddd);
            ec::copy_lasterr(ddd, csp);
        }
        return Path::settled;
    }
    return Path::own;
}

const ChannelLines kGetLines = {
    "(valuep == NULL) < 0) Success,\t\t\t\t\tLast error set to EVC_BADPARM on ddd: %d",
    "For(parm) case: ECCH_XFERBUFFERSIZE,\t\t\t\t\tLast error set to EEC_UNSUPPORTED on ddd: %d, "
    "\t\t\t\t\trc set to: -1",
    "For (parm) case: ECCH_VADINITIATED, (rc = vc_getparm())< 0) \t\t\t\t\tSuccess,Last error set to "
    "ATDV_LASTERR() on ddd: %d",
};

const ChannelLines kSetLines = {
    "(valuep == NULL) Success,\t\t\t\t\tLast error set to EVC_BADPARM on ddd: %d",
    "For (parm) case: ECCH_XFERBUFFERSIZE, Last error set to \t\t\t\t\tEEC_UNSUPPORTED on ddd: %d, rc "
    "set to -1",
    "For (parm) case: ECCH_VADINITIATED, (vc_setparm() < 0) Success,\t\t\t\t\tLast error set to "
    "ATDV_LASTERR() on ddd: %d",
};

}  // namespace

extern "C" int ec_getparm(int ddd, unsigned long parm, void *valuep) {
    char xargs[96];
    std::snprintf(xargs, sizeof xargs, "ddd: %d,parm: %lu, valuep: %p", ddd, parm, valuep);
    ec::Guard g(ddd, "ec_getparm", true);
    const ec::Args args(g, "ddd: %d, parm: %lu, valuep: %p", ddd, parm, valuep);
    int rc = 0;
    if (ec::forward<ParmFn>(ddd, ec_qn5_getparm_t, rc, ddd, parm, valuep)) {
        g.exit_args(xargs);
        return g.ret(rc, "ec_getparm() Return func_table[ec_qn5_getparm_t].fptr(ddd, parm, valuep): %d");
    }
    if (ddd == 0) {
        // Device 0 keeps no last error: a NULL pointer is refused silently.
        if (!valuep)
            return g.fail();
        *static_cast<unsigned int *>(valuep) = _vc_max_databuf_sz;
        g.exit_args(xargs);
        return g.ret(0);
    }
    int csp = -1;
    const Path path = channel_path(g, ddd, parm, valuep, vc_getparm, kGetLines, csp, rc);
    if (path == Path::refused)
        return g.result();
    if (path == Path::own) {
        if (parm == ECCH_PLAYEVTREPORT) {
            VC_EXTATTR *a = extattr(ddd);
            *static_cast<unsigned int *>(valuep) = (a && a->txrxplayevt) ? 0 : 1;
        } else if (is_speech(parm)) {
            unsigned short v = 0;
            rc = vc_getparm_nobuff(ddd, static_cast<unsigned>(parm), &v);
            if (rc == 0)
                *static_cast<unsigned int *>(valuep) = v;
        } else {
            rc = vc_getparm(ddd, static_cast<unsigned>(parm), valuep);
        }
    }
    g.exit_args(xargs);
    return g.ret(rc, "ec_getparm() Return rc: %d");
}

extern "C" int ec_setparm(int ddd, unsigned long parm, void *valuep) {
    ec::Guard g(ddd, "ec_setparm", true);
    const ec::Args args(g, "ddd: %d, parm: %lu, valuep: %p", ddd, parm, valuep);
    int rc = 0;
    if (ec::forward<ParmFn>(ddd, ec_qn5_setparm_t, rc, ddd, parm, valuep))
        return g.ret(rc, "ec_setparm() Return func_table[ec_qn5_setparm_t].fptr(): %d");
    if (ddd == 0) {
        if (!valuep)
            return g.fail();
        int size = *static_cast<const int *>(valuep);
        return g.ret(_ec_ECCH_XFERBUFFERSIZE_kludge(ddd, size),
                     "ec_setparm() Return _ec_ECCH_XFERBUFFERSIZE_kludge(): %d");
    }
    int csp = -1;
    const Path path = channel_path(g, ddd, parm, valuep, vc_setparm, kSetLines, csp, rc);
    if (path == Path::refused)
        return g.result();
    if (path == Path::own) {
        if (parm == ECCH_PLAYEVTREPORT) {
            if (VC_EXTATTR *a = extattr(ddd))
                a->txrxplayevt = *static_cast<const unsigned int *>(valuep) == 1 ? 0 : 1;
        } else if (is_speech(parm)) {
            unsigned short v = static_cast<unsigned short>(*static_cast<const unsigned int *>(valuep) & 0xFFFF);
            rc = vc_setparm_nobuff(csp, static_cast<unsigned>(parm), &v);
            if (rc < 0) {
                ec::trace(
                    ddd, g_CspTlgErrorLabel,
                    "For (parm) case: VCCH_SPEECHSNR, VCCH_SPEECHTHRESH, \t\t\t\t\tVCCH_SPEECHPLAYTRIGG,"
                    "VCCH_SPEECHPLAYWINDOW, (vc_setparm() < 0) \t\t\t\t\tSuccess,Last error set to ATDV_LASTERR() "
                    "on ddd: %d",
                    ddd);
                ec::copy_lasterr(ddd, csp);
            } else {
                rc = vc_setparm_nobuff(ddd, static_cast<unsigned>(parm), &v);
            }
        } else {
            rc = vc_setparm(ddd, static_cast<unsigned>(parm), valuep);
        }
    }
    return g.ret(rc, "ec_setparm() Return rc: %d");
}

#pragma GCC diagnostic pop
