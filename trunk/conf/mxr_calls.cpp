// The conferencing calls that a second-generation device takes to the bound
// library and any other device to the shared-stream station operations or
// the trunk calls, with the arguments unchanged.
#include "gen.h"
#include "mxrq.h"

namespace m = tki::mxr;

namespace {

// The bound row for a second-generation device, else other.
template <typename F, typename... A> int pick(m::Row r, F other, int dev, A... args) {
    // The device alone decides the route, at each call. Both branches take dev first and then the
    // same arguments in the same order, so other must have the signature of the public call.
    // Pointers pass through untouched, and results are written by whichever side is called.
    return tki::gen::second(dev) ? m::call(r, dev, args...) : other(dev, args...);
}

// Variadic so that it fits pick's call with whatever arguments a row has; it reads none of them
// and only sets the error for the device.
int not_offered(int dev, ...) {
    ntk_set_lasterr(dev, ETK_INVMSG);
    return -1;
}

}  // namespace

// Params is the full signature in its own parentheses, which keep its commas within one macro
// argument. The trailing arguments repeat its names without dev, and at least one is needed.
// Start-up runs before the trace entry is made, and the result passes through tr.ret.
#define MXR_FWD(name, row, other, params, ...)                                                                         \
    int name params {                                                                                                  \
        TkiTlgInit();                                                                                                  \
        tki::Entry tr(dev, #name);                                                                                     \
        return tr.ret(pick(m::row, other, dev, __VA_ARGS__));                                        \
    }

extern "C" {

// For example, mxr_delconf(dev, 5) becomes either m::call(R_DELCONF, dev, 5) or nlq_delconf(dev,
// 5). Calls without a counterpart for other devices name not_offered.
MXR_FWD(mxr_estconf, R_ESTCONF, nlq_estconf, (int dev, LQ_CDT *cdt, int numpty, int confattr, int *confIDp), cdt,
        numpty, confattr, confIDp)
MXR_FWD(mxr_delconf, R_DELCONF, nlq_delconf, (int dev, int confID), confID)
MXR_FWD(mxr_addtoconf, R_ADDTOCONF, nlq_addtoconf, (int dev, int confID, LQ_CDT *cdt), confID, cdt)
MXR_FWD(mxr_remfromconf, R_REMFROMCONF, nlq_remfromconf, (int dev, int confID, LQ_CDT *cdt), confID, cdt)
MXR_FWD(mxr_getcde, R_GETCDE, nlq_getcde, (int dev, int confid, LQ_CDT *cdt), confid, cdt)
MXR_FWD(mxr_setcde, R_SETCDE, nlq_setcde, (int dev, int confid, LQ_CDT *cdt), confid, cdt)
MXR_FWD(mxr_monconf, R_MONCONF, nlq_monconf, (int dev, int confid, int *lts), confid, lts)
MXR_FWD(mxr_unmonconf, R_UNMONCONF, nlq_unmonconf, (int dev, int confid), confid)
MXR_FWD(mxr_getbrdparm, R_GETBRDPARM, nlq_getbrdparm, (int dev, char param, void *valuep), param, valuep)
MXR_FWD(mxr_getcnflist, R_GETCNFLIST, nlq_getcnflist, (int dev, int confID, int *numptyp, LQ_CDT *cdt), confID, numptyp,
        cdt)
MXR_FWD(mxr_dsprescount, R_DSPRESCOUNT, nlq_dsprescount, (int dev, int *res_countp), res_countp)
MXR_FWD(mxr_getatibits, R_GETATIBITS, _ntk_getatibits, (int dev, unsigned int *atibitsp), atibitsp)
MXR_FWD(mxr_DeleteAllConferences, R_DELETEALL, not_offered, (int dev, unsigned short mode, void *rfu), mode, rfu)
MXR_FWD(mxr_getatibitsEx, R_GETATIBITSEX, not_offered, (int dev, int *pcount, unsigned int *pbits, void *rfu), pcount,
        pbits, rfu)

int mxr_alloctslot(int ddd, int numts, int basets, int type, unsigned short passwd) {
    // From here on the calls do not look at the device's generation: each goes to one fixed
    // function.
    return nlq_alloctslot(ddd, numts, basets, type, passwd);
}
int mxr_unalloctslot(int ddd, int type, unsigned short passwd) { return nlq_unalloctslot(ddd, type, passwd); }
int mxr_tstcom(int devh, int tmo) { return tk_tstcom(devh, tmo); }
int mxr_tstdat(int devh, int tmo) { return tk_tstdat(devh, tmo); }
// Keeps the long result of the call it forwards to, unlike its int neighbours.
long ATCB_DNLDVER(int devh) { return ATTK_DNLDVER(devh); }
}
