// The call operations of the line-device table that forward to one ISDN
// call: each traces its entry, calls the ISDN operation, and answers -1
// (traced with the operation's name) when that result is negative, else 0.
// Also the few that choose between ISDN calls by an argument.
#include "adapter.h"
#include "incoming.h"
#include "isdnlib.h"
#include "sync_mark.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

namespace {

// A core record that wraps an ISDN block: the block is its second word.
struct UCWrapped {
    void *generic;
    // This second word is the only one block_of reads; the generic block beside it is left alone.
    void *isdn;
};

// A null record yields a null block instead of a crash, which lets optional records pass straight
// through to the ISDN operation. The cast is unchecked, so T has to match the block the record
// really carries.
template <typename T> T *block_of(void *rec) {
    return rec ? static_cast<T *>(static_cast<UCWrapped *>(rec)->isdn) : nullptr;
}

// A failed call ends on its error line.
template <typename F> int forward(const char *func, const char *isdn_name, int dev, unsigned crn, F call) {
    ucis::Guard g(kvrn::Detailed{}, dev, crn, func, "%s", "");
    int r = call();
    // Only a negative result is a failure. A positive one, say 3, is folded into 0, so callers of
    // the forwarders never see it.
    if (r < 0) {
        trace(Label::Error, dev, crn, func, "%s failed", isdn_name);
        g.no_exit();
        return g.fail();
    }
    return g.ret(0, "return 0");
}

// The last argument is a whole argument list with its own parentheses, pasted behind the
// operation's name: FWD(cc_GetANI, dev, crn, (crn, buf)) runs cc_GetANI(crn, buf) and traces
// "cc_GetANI failed". This has to be a macro, because __func__ must name the entry point that uses
// it and #isdn needs the bare name.
#define FWD(isdn, dev, crn, expr) forward(__func__, #isdn, dev, static_cast<unsigned>(crn), [&] { return isdn expr; })

// forward, for a request that in mode 0 waits for one of the awaited
// events: the line device is marked while it runs (sync_mark.h).
template <typename F>
int forward_waiting(ucis::Awaited w, unsigned mode, const char *func, const char *isdn_name, int dev, unsigned crn,
                    F call) {
    // The mark is built before the request starts and lives until forward has returned, so it
    // covers the whole wait. In any mode but 0 it gets a null record, since nothing waits here.
    ucis::SyncMark mark(mode == 0 ? ucis::attr_of(dev) : nullptr, w);
    return forward(func, isdn_name, dev, crn, call);
}

// The mode is given twice, once for the mark and once inside the argument list. The two must
// agree, or the device would be marked for a request that does not wait.
#define FWD_WAITING(awaited, mode, isdn, dev, crn, expr)                                                               \
    forward_waiting(awaited, mode, __func__, #isdn, dev, static_cast<unsigned>(crn), [&] { return isdn expr; })

// Sets the last error itself, because the ISDN operation that would otherwise report one is not
// reached. Callers use it ahead of forward, so a refused record leaves this error line with no
// entry line before it.
int refuse_null(const char *func, int dev, const char *what) {
    trace(Label::Error, dev, 0, func, "%s == NULL", what);
    isdntk_set_lasterr(dev, E_ISBADPAR);
    return -1;
}

}  // namespace

extern "C" {

int ucis_AcceptCall(int dev, int crn, int rings, unsigned mode) {
    return FWD_WAITING(ucis::kAcceptAwaited, mode, cc_AcceptCall, dev, crn, (crn, rings, mode));
}
int ucis_AnswerCall(int dev, int crn, int rings, unsigned mode) {
    return FWD_WAITING(ucis::kAnswerAwaited, mode, cc_AnswerCall, dev, crn, (crn, rings, mode));
}
int ucis_CallProgress(int dev, int crn, int indicator) { return FWD(cc_CallProgress, dev, crn, (crn, indicator)); }
int ucis_DropCall(int dev, int crn, int cause, unsigned mode) {
    // The result is ignored on purpose: a call whose digit count cannot be deleted must still be
    // dropped.
    ucis::CloseIncomingCall_Crn(static_cast<unsigned>(crn));
    // Runs before the request, in every mode, so it has already happened when cc_DropCall fails.
    ucis::release_call_buffers(static_cast<unsigned>(crn));
    return FWD_WAITING(ucis::kDropCallAwaited, mode, cc_DropCall, dev, crn, (crn, cause, mode));
}
int ucis_GetANI(int dev, int crn, char *buf) { return FWD(cc_GetANI, dev, crn, (crn, buf)); }
int ucis_GetBilling(int dev, int crn, char *buf) { return FWD(cc_GetBilling, dev, crn, (crn, buf)); }
int ucis_GetDNIS(int dev, int crn, char *buf) { return FWD(cc_GetDNIS, dev, crn, (crn, buf)); }
int ucis_GetParm(int dev, unsigned parm, unsigned *valuep) { return FWD(cc_GetParm, dev, 0, (dev, parm, valuep)); }
int ucis_ReqANI(int dev, int crn, char *buf, int type, unsigned mode) {
    return FWD_WAITING(ucis::kReqAniAwaited, mode, cc_ReqANI, dev, crn, (crn, buf, type, mode));
}
int ucis_Restart(int dev, unsigned mode) {
    return FWD_WAITING(ucis::kRestartAwaited, mode, cc_Restart, dev, 0, (dev, mode));
}
int ucis_SetBilling(int dev, int crn, int type, CC_RATE *rate, unsigned mode) {
    return FWD_WAITING(ucis::kSetBillingAwaited, mode, cc_SetBilling, dev, 0, (crn, type, rate, mode));
}
int ucis_SetCallingNum(int dev, char *number) { return FWD(cc_SetCallingNum, dev, 0, (dev, number)); }
// A null record is not refused here, unlike in ucis_SndMsg; it reaches cc_SetInfoElem as a null
// block.
int ucis_SetInfoElem(int dev, void *rec) { return FWD(cc_SetInfoElem, dev, 0, (dev, block_of<IE_BLK>(rec))); }
int ucis_SndMsg(int dev, int crn, int type, void *rec) {
    // Checked before block_of, which would quietly turn a missing record into a null block. Only
    // the record is tested, not the block inside it.
    if (!rec)
        return refuse_null(__func__, dev, "sndmsgp");
    // The trace carries 0 as its call reference; crn goes to the ISDN operation alone.
    return FWD(cc_SndMsg, dev, 0, (crn, type, block_of<IE_BLK>(rec)));
}
int ucis_StartTrace(int dev, char *path) { return FWD(cc_StartTrace, dev, 0, (dev, path)); }
int ucis_StopTrace(int dev) { return FWD(cc_StopTrace, dev, 0, (dev)); }
// The record is optional, and its block is handed on as a plain pointer, so nothing is assumed
// here about its layout.
int ucis_WaitCall(int dev, CRN *crnp, void *rec, int timeout, unsigned mode) {
    return FWD_WAITING(ucis::kWaitCallAwaited, mode, cc_WaitCall, dev, 0,
                       (dev, crnp, block_of<void>(rec), timeout, mode));
}
int ucis_GetFrame(int dev, void *rec) {
    if (!rec)
        return refuse_null(__func__, dev, "rcvframptr");
    return FWD(cc_GetFrame, dev, 0, (dev, block_of<L2_BLK>(rec)));
}
int ucis_HoldCall(int dev, int crn, unsigned mode) {
    return FWD_WAITING(ucis::kHoldAwaited, mode, cc_HoldCall, dev, 0, (crn, mode));
}
int ucis_HoldAck(int dev, int crn) { return FWD(cc_HoldAck, dev, 0, (crn)); }
int ucis_HoldRej(int dev, int crn, int cause) { return FWD(cc_HoldRej, dev, 0, (crn, cause)); }
int ucis_RetrieveCall(int dev, int crn, unsigned mode) {
    return FWD_WAITING(ucis::kRetrieveAwaited, mode, cc_RetrieveCall, dev, 0, (crn, mode));
}
int ucis_RetrieveAck(int dev, int crn) { return FWD(cc_RetrieveAck, dev, 0, (crn)); }
int ucis_RetrieveRej(int dev, int crn, int cause) { return FWD(cc_RetrieveRej, dev, 0, (crn, cause)); }
int ucis_SndFrame(int dev, void *rec) {
    if (!rec)
        return refuse_null(__func__, dev, "sndframptr");
    return FWD(cc_SndFrame, dev, 0, (dev, block_of<L2_BLK>(rec)));
}
int ucis_GetNetCRV(int dev, int crn, unsigned *crvp) { return FWD(cc_GetNetCRV, dev, 0, (crn, crvp)); }
int ucis_GetSigInfo(int dev, void *valuep, int id, void *evtdatap) {
    return FWD(cc_GetSigInfo, dev, 0, (valuep, id, evtdatap));
}
int ucis_GetInfoElem(int dev, void *rec) { return FWD(cc_GetInfoElem, dev, 0, (dev, block_of<IE_BLK>(rec))); }
int ucis_ReleaseCallEx(int dev, int crn, unsigned mode) {
    // Only the buffers go here; the remembered digit count is deleted in ucis_DropCall.
    ucis::release_call_buffers(static_cast<unsigned>(crn));
    return FWD_WAITING(ucis::kReleaseAwaited, mode, cc_ReleaseCallEx, dev, crn, (crn, mode));
}

// Type 0 reads the B channel and type 1 the D channel. Anything else, such as 2, is refused with
// "bad type=0x2" before an ISDN call is made, and *statep stays as it was.
int ucis_GetLinedevState(int dev, int type, unsigned *statep) {
    if (type == 0)
        return FWD(cc_GetBChanState, dev, 0, (dev, statep));
    if (type == 1)
        return FWD(cc_GetDChanState, dev, 0, (dev, statep));
    trace(Label::Error, dev, 0, __func__, "bad type=0x%X", static_cast<unsigned>(type));
    isdntk_set_lasterr(dev, E_ISBADPAR);
    return -1;
}

// Does not go through forward, because it needs the device's record first and hands back the
// result of cc_SetChanState unchanged instead of folding it to 0 or -1.
int ucis_SetChanState(int dev, int state, unsigned mode) {
    ucis::Guard g(kvrn::Detailed{}, dev, 0, __func__, "%s", "");
    g.no_exit();  // a request that writes no exit line
    ucis::UcisAttr *a = ucis::attr_of(dev);
    if (!a) {
        trace(Label::Error, dev, 0, __func__, "pUcisAttr == NULL");
        return -1;
    }
    // Stored before the request goes out, so the record already shows the new state while a mode 0
    // call waits.
    a->chan_state = state;
    ucis::SyncMark mark(mode == 0 ? a : nullptr, ucis::kChanStateAwaited);
    return cc_SetChanState(dev, static_cast<unsigned>(state), mode);
}

// Parameter 7 has an ISDN operation of its own that takes no parameter number: parm 7 with value 4
// becomes cc_SetMinDigits(dev, 4). ucis_GetParm makes no such split.
int ucis_SetParm(int dev, unsigned parm, int value) {
    if (parm == 7)
        return FWD(cc_SetMinDigits, dev, 0, (dev, value));
    return FWD(cc_SetParm, dev, 0, (dev, parm, value));
}

// The infoid decides what valuep must point to: a character buffer for 264 and 263, an int for
// 257. There is no line device to trace against, so the ISDN results are returned as they come.
int ucis_GetCallInfo(int crn, int infoid, void *valuep) {
    unsigned c = static_cast<unsigned>(crn);
    if (infoid == 264)
        return cc_GetDNIS(c, static_cast<char *>(valuep));
    if (infoid == 263)
        return cc_GetANI(c, static_cast<char *>(valuep));
    // Answered without an ISDN call. A null valuep is accepted and still counts as success.
    if (infoid == 257) {
        if (valuep)
            *static_cast<int *>(valuep) = 0;
        return 0;
    }
    return cc_GetCallInfo(c, infoid, valuep);
}

}  // extern "C"
