// The public station calls: a second-generation device goes to the
// forwarder of the same name; any other device to the slot of the same name
// in the table of its family (old driver, or the shared stream for every
// other descriptor), with the arguments unchanged.
#include "gen.h"
#include "lqi.h"
#include "ntk.h"

extern "C" {

// The initialisers are positional, so their order must follow the members of LQ_FUNCTBL. The set
// and get board parameter slots are called with the same argument list, so swapping two such
// entries could compile and quietly call the wrong operation. A new operation needs an entry at
// the same position in both tables.
const LQ_FUNCTBL lqinfunc = {
    nlq_setbrdparm, nlq_getbrdparm,  nATLQ_STATINFO, nATLQ_FEMINFO,   nlq_genziptone, nlq_estconf,   nlq_delconf,
    nlq_addtoconf,  nlq_remfromconf, nlq_setcb,      nlq_getcb,       nlq_getcde,     nlq_setcde,    nlq_monconf,
    nlq_unmonconf,  nlq_genring,     nlq_setvol,     nlq_getevtmsk,   nlq_stopfn,     nATLQ_NUMCHAN, nATLQ_TSSGBIT,
    nlq_chgxtder,   nlq_delxtdcon,   nlq_estxtdcon,  nlq_dsprescount, nlq_getcnflist, nlq_setstparm,
};

// Matches the table above entry for entry, with the olq_ and oATLQ_ functions in place of the nlq_
// and nATLQ_ ones.
const LQ_FUNCTBL lqiofunc = {
    olq_setbrdparm, olq_getbrdparm,  oATLQ_STATINFO, oATLQ_FEMINFO,   olq_genziptone, olq_estconf,   olq_delconf,
    olq_addtoconf,  olq_remfromconf, olq_setcb,      olq_getcb,       olq_getcde,     olq_setcde,    olq_monconf,
    olq_unmonconf,  olq_genring,     olq_setvol,     olq_getevtmsk,   olq_stopfn,     oATLQ_NUMCHAN, oATLQ_TSSGBIT,
    olq_chgxtder,   olq_delxtdcon,   olq_estxtdcon,  olq_dsprescount, olq_getcnflist, olq_setstparm,
};
}

namespace {

// The tag is read on every call and nothing is cached. Only TK_TKI selects lqiofunc; any other
// tag, whatever the descriptor, falls to lqinfunc, so a bad descriptor is not refused here but
// reaches the function in that table.
const LQ_FUNCTBL &get_lqfuncptr(int dev) { return get_tag(dev) == TK_TKI ? lqiofunc : lqinfunc; }

}  // namespace

// Defines one whole public function. The name serves three times, as the function, as the traced
// text and as the table member, so it must match the slot exactly. The device parameter must be
// called dev, because the body uses that name, and args must repeat the parameters in order, with
// their parentheses. The conditional evaluates one side only, so the family table is not consulted
// for a second-generation device. The result must convert to long for the trace.
#define LQ_CALL(type, name, fwd, params, args)                                                                         \
    type name params {                                                                                                 \
        TkiTlgInit();                                                                                                  \
        tki::Entry tr(dev, #name);                                                                                     \
        type r = tki::gen::second(dev) ? fwd args : get_lqfuncptr(dev).name args;                                      \
        tr.ret(static_cast<long>(r));                                                                                  \
        return r;                                                                                                      \
    }

extern "C" {

// Expands to a function that calls Qn5_lq_setbrdparm(dev, param, valuep) for a second-generation
// device and otherwise the lq_setbrdparm slot of the table chosen by tag. No semicolon follows
// these lines, as each one ends in a function body.
LQ_CALL(int, lq_setbrdparm, Qn5_lq_setbrdparm, (int dev, char param, void *valuep), (dev, param, valuep))
LQ_CALL(int, lq_getbrdparm, Qn5_lq_getbrdparm, (int dev, char param, void *valuep), (dev, param, valuep))
LQ_CALL(int, ATLQ_STATINFO, Qn5_ATLQ_STATINFO, (int dev, char *statinfop), (dev, statinfop))
LQ_CALL(int, lq_genziptone, Qn5_lq_genziptone, (int dev), (dev))
LQ_CALL(int, lq_estconf, Qn5_lq_estconf, (int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID),
        (dev, cdt, numpty, confattr, confID))
LQ_CALL(int, lq_delconf, Qn5_lq_delconf, (int dev, int confID), (dev, confID))
LQ_CALL(int, lq_addtoconf, Qn5_lq_addtoconf, (int dev, int confID, LQ_CDT *cdt), (dev, confID, cdt))
LQ_CALL(int, lq_remfromconf, Qn5_lq_remfromconf, (int dev, int confID, LQ_CDT *cdt), (dev, confID, cdt))
LQ_CALL(int, lq_setcb, Qn5_lq_setcb, (int dev, int param, LQ_CDT *cdt, void *valuep), (dev, param, cdt, valuep))
LQ_CALL(int, lq_getcb, Qn5_lq_getcb, (int dev, int param, LQ_CDT *cdt, void *valuep), (dev, param, cdt, valuep))
LQ_CALL(int, lq_getcde, Qn5_lq_getcde, (int dev, int confID, LQ_CDT *cdt), (dev, confID, cdt))
LQ_CALL(int, lq_setcde, Qn5_lq_setcde, (int dev, int confID, LQ_CDT *cdt), (dev, confID, cdt))
LQ_CALL(int, lq_monconf, Qn5_lq_monconf, (int dev, int confID, int *lts), (dev, confID, lts))
LQ_CALL(int, lq_unmonconf, Qn5_lq_unmonconf, (int dev, int confID), (dev, confID))
LQ_CALL(int, lq_genring, Qn5_lq_genring, (int dev, unsigned short len, unsigned short mode), (dev, len, mode))
LQ_CALL(int, lq_setvol, Qn5_lq_setvol, (int dev, int steps, int type), (dev, steps, type))
LQ_CALL(int, lq_getevtmsk, Qn5_lq_getevtmsk, (int dev, int event, unsigned short *bitmaskp), (dev, event, bitmaskp))
LQ_CALL(int, lq_stopfn, Qn5_lq_stopfn, (int dev, int fctid), (dev, fctid))
LQ_CALL(int, ATLQ_NUMCHAN, Qn5_ATLQ_NUMCHAN, (int dev), (dev))
LQ_CALL(int, ATLQ_TSSGBIT, Qn5_ATLQ_TSSGBIT, (int dev), (dev))
LQ_CALL(int, lq_chgxtder, Qn5_lq_chgxtder, (int dev, int xid, LQ_CDT *cdt), (dev, xid, cdt))
LQ_CALL(int, lq_delxtdcon, Qn5_lq_delxtdcon, (int dev, int xid), (dev, xid))
LQ_CALL(int, lq_estxtdcon, Qn5_lq_estxtdcon, (int dev, LQ_CDT *cdt, int *xid), (dev, cdt, xid))
LQ_CALL(int, lq_dsprescount, Qn5_lq_dsprescount, (int dev, int *res_count), (dev, res_count))
LQ_CALL(int, lq_getcnflist, Qn5_lq_getcnflist, (int dev, int confID, int *numpty, LQ_CDT *cdt),
        (dev, confID, numpty, cdt))
LQ_CALL(int, lq_setstparm, Qn5_lq_setstparm, (int dev, char param, void *valuep), (dev, param, valuep))

char *ATLQ_FEMINFO(int dev) {
    // Written out by hand because the macro's static_cast to long does not accept a pointer.
    TkiTlgInit();
    tki::Entry tr(dev, "ATLQ_FEMINFO");
    char *r = tki::gen::second(dev) ? Qn5_ATLQ_FEMINFO(dev) : get_lqfuncptr(dev).ATLQ_FEMINFO(dev);
    // The trace records 0 or -1 in place of the pointer, while the caller gets the pointer itself,
    // null included.
    tr.ret(r ? 0 : -1);
    return r;
}

int lq_SetMsgWaitInd(int dev, unsigned short IndicatorState, void *RFU1, void *RFU2) {
    TkiTlgInit();
    tki::Entry tr(dev, "lq_SetMsgWaitInd");
    // This operation has no slot in the family tables, so any other device gets -1 here, with
    // neither errno nor a last error set by this function.
    if (!tki::gen::second(dev))
        return tr.ret(-1);
    return tr.ret(Qn5_lq_SetMsgWaitInd(dev, IndicatorState, RFU1, RFU2));
}
}
