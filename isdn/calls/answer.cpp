// Taking an incoming call: arming a line for one call, acknowledging,
// alerting and answering it, progress, more digits, the calling number and
// the network's call reference value.
#include <cerrno>

#include "calls/command.h"

namespace isdn {
namespace {

// The deposit the event decoder takes for the arriving call goes.
void remove_deposit(int dev) {
    // A failed removal is recorded but not returned, so the callers' clean-up carries on
    // regardless.
    if (_kq_remove(dev, KQ_KEY_CALLSTRUCT) != 0)
        ntk_set_lasterr(dev, kSystem);
}

// The wait of cc_WaitCall failed or ended without a call: the pre-allocated
// call goes and the firmware gives up the unblock.
int unarmed(Traced &t, Cmd &c, bool abort) {
    // cc_WaitCall asks for the abort when the error event came, or when the wait failed with last
    // error 2. Other failures skip it.
    if (abort)
        is_RestartAbort(c.dev);
    remove_deposit(c.dev);
    is_release_crn(c.dev, c.crn);
    // The device's last error becomes the library's error only after the clean-up, so a kSystem
    // recorded by remove_deposit is picked up too.
    cc_seterror(static_cast<int>(ntk_lasterr(c.dev)));
    return t.ret(-1);
}

// The result of a wait judged by its event data first: a non-zero cause
// fails with it.
int judge_cause(Traced &t, Cmd &c, unsigned mode, unsigned errevt) {
    // Only the send has been done in this mode, so there is no event data to judge yet.
    if (mode == EV_ASYNC)
        return t.ret(0);
    // The cause is tested ahead of the event, so the caller gets the firmware's own error code
    // rather than the general verdict of judge.
    if (std::uint32_t cause = evcause(c.m.eb))
        return t.fail(static_cast<int>(cause), "ec_error_cause != ISDN_OK");
    return judge(t, c, mode, errevt);
}

// cc_AcceptCall and cc_AnswerCall: an empty element list with the pending
// elements, waited for as the mode says.
struct Reply {
    const char *fn;
    unsigned sub;
    unsigned waitevt;
    bool all_modes;  // entries written (and counted) in every mode
    std::initializer_list<unsigned> codes;
};

// Resolves the line from the CRN, checks the mode, takes the blocks, builds the message and sends
// it. The two public calls differ only in the Reply they pass.
int reply_call(const Reply &r, CRN crn, unsigned mode) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, r.fn);
    if (!check_mode(t, mode))
        return -1;
    // This count must match the entries written below. In EV_ASYNC mode cc_AcceptCall still counts
    // 3 while cc_AnswerCall counts 0; in mode 0 they count 3 and 4. The two conditions agree for
    // modes 0 and EV_ASYNC.
    int count = r.all_modes || mode != EV_ASYNC ? static_cast<int>(r.codes.size()) : 0;
    if (!prepare(t, c, kRecord | kCallid | kDataPart, count))
        return -1;
    if (r.all_modes || mode == 0)
        c.entries(r.codes);
    c.put(0);
    append_pending(t, c);
    // The top bit is set in the time-slot byte, so slot 5 is sent as 0x85. cc_WaitCall, cc_CallAck
    // and cc_GetMoreDigits clear it instead.
    c.header(c.callid, r.sub, c.ts | 0x80);
    if (!send_wait(t, c, r.waitevt, CCEV_TASKFAIL, -1, mode))
        return -1;
    return judge(t, c, mode, CCEV_TASKFAIL);
}

}  // namespace
}  // namespace isdn

using namespace isdn;

extern "C" {

// Reserves a CRN, deposits its call structure for the event decoder, then unblocks the channel. In
// mode 0 it waits for the call and blocks the channel again; in EV_ASYNC mode it returns once the
// unblock is answered, leaving the CRN and deposit for the call to come.
int cc_WaitCall(int linedev, CRN *crnp, void *waitcallp, int timeout, unsigned int mode) {
    (void)waitcallp;
    Traced t(linedev, 0, "cc_WaitCall");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "cc_WaitCall", "crnptr=0x%lX,timeout=%d,mode=0x%X",
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(crnp)), timeout, mode);
    if (!check_wait(t, mode, &timeout))
        return -1;
    Cmd c;
    c.dev = linedev;
    if (!is_timeslot(linedev))
        return t.fail(kBadTs, "is_timeslot == FALSE");
    if (!check_ifc(t, c) || !check_handle(t, c))
        return -1;
    // From here on a CRN is held, and each failure path has to release it.
    int crn = is_get_next_crn(linedev);
    if (crn == -1) {
        errno = EINVAL;
        return t.fail(kBadCrn, "GET_NEXT_CRN failed");
    }
    c.crn = static_cast<CRN>(crn);
    CALL_STRUCT_T *cs = is_get_crnp(linedev, c.crn);
    if (!cs) {
        is_release_crn(linedev, c.crn);
        return t.fail(kNullPtr, "csptr == NULL");
    }
    // Once this succeeds, a failure before the send must remove the deposit as well as release the
    // CRN; otherwise a later call would find a structure whose CRN is gone.
    if (_kq_deposit(linedev, KQ_KEY_CALLSTRUCT, cs) != 0) {
        is_release_crn(linedev, c.crn);
        errno = EINVAL;
        return t.fail(kSystem, "_kq_deposit failed");
    }
    // One reply entry is needed for the unblock alone, three when the call itself is awaited. The
    // entries written further down must match.
    if (!get_blocks(t, c, mode == EV_ASYNC ? 1 : 3, false)) {
        is_release_crn(linedev, c.crn);
        remove_deposit(linedev);
        return -1;
    }
    // The function does not write *crnp itself. The pointer stays in the call structure after an
    // EV_ASYNC return, so the caller's variable must remain valid until the call arrives.
    cs->cs_crndest = crnp;
    if (!check_ts(t, c)) {
        is_release_crn(linedev, c.crn);
        remove_deposit(linedev);
        return -1;
    }
    // The call identifier is 0 because no call exists on the channel yet.
    c.header(0, ISDN_UNBLOCK_TS, c.ts & 0x7F);
    unsigned waitevt = CCEV_OFFERED;
    if (mode == EV_ASYNC) {
        put_entry(c.m.cmd, 0, reply_id(ISDN_UNBLOCK_TS));
        waitevt = ISDN_UNBLOCK_TS;
        // The caller's time-out does not apply to the unblock's reply, so the default wait is
        // used.
        timeout = -1;
    } else {
        put_entry(c.m.cmd, 0, reply_id(ISDN_UNBLOCK_TS), 8);
        put_entry(c.m.cmd, 1, reply_id(CALL_INCOMING));
        put_entry(c.m.cmd, 2, reply_id(ISDN_RESTART));
    }
    // The call always waits: in mode EV_ASYNC for the unblock's reply only.
    if (!send_wait(t, c, waitevt, CCEV_TASKFAIL, timeout, 0))
        return unarmed(t, c, ntk_lasterr(linedev) == 2);
    // Nothing is released here: the deposit and the CRN now belong to the call still to arrive.
    if (mode == EV_ASYNC)
        return t.ret(0);
    if (c.m.eb.ev_event == CCEV_TASKFAIL) {
        trace_error(linedev, c.crn, "cc_WaitCall", "ev_event == errevt");
        return unarmed(t, c, true);
    }
    // One call only: the channel is blocked again.
    if (cc_BlockTs(linedev) != 0) {
        // The wait is already over, so unlike in unarmed only the CRN is released and the restart
        // aborted; the deposit is not touched.
        is_release_crn(linedev, c.crn);
        is_RestartAbort(linedev);
        trace_error(linedev, c.crn, "cc_WaitCall", "is_BlockTs failed");
        return t.ret(-1);
    }
    return t.ret(0);
}

int cc_AcceptCall(CRN crn, int rings, unsigned int mode) {
    // The device is traced as 0 because the line is not resolved from the CRN until reply_call.
    // The rings argument is traced and has no other effect.
    trace(g_IsdnTlgExternalEntryArgs, 0, crn, "cc_AcceptCall", "rings=%d,mode=0x%X", rings, mode);
    return reply_call({"cc_AcceptCall", CALL_ALERT, CCEV_ACCEPT, true, {CALL_ALERT_ACK, CALL_DISC, ISDN_ERROR}}, crn,
                      mode);
}

int cc_AnswerCall(CRN crn, int rings, unsigned int mode) {
    trace(g_IsdnTlgExternalEntryArgs, 0, crn, "cc_AnswerCall", "rings=%d,mode=0x%X", rings, mode);
    return reply_call(
        {"cc_AnswerCall", CALL_CONNECT, CCEV_ANSWERED, false, {CALL_CONNECT_ACK, CALL_DISC, ISDN_ERROR, ISDN_RESTART}},
        crn, mode);
}

int cc_CallProgress(CRN crn, int indicator) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, "cc_CallProgress");
    trace(g_IsdnTlgExternalEntryArgs, c.dev, crn, "cc_CallProgress", "indicator=%d", indicator);
    if (!prepare(t, c, kRecord | kCallid | kDataPart, 0))
        return -1;
    // The list opens with 1 for the single element that follows, where reply_call writes 0 for an
    // empty one.
    c.put(1);
    // Only the low byte of the indicator is sent, so 0x101 goes out as 1.
    c.elem(0x1E, {static_cast<unsigned>(indicator) & 0xFF});
    append_pending(t, c);
    c.header(c.callid, CALL_PROGRESS, c.ts | 0x80);
    // No reply entries were reserved and no event is named, so success means only that the message
    // was sent.
    return send_wait(t, c, 0, 0, -1, EV_ASYNC) ? t.ret(0) : -1;
}

int cc_CallAck(CRN crn, int new_linedev, int msg_id) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, "cc_CallAck");
    trace(g_IsdnTlgExternalEntryArgs, c.dev, crn, "cc_CallAck", "new_linedev=%d,msg_id=%d", new_linedev, msg_id);
    if (!check_ifc(t, c))
        return -1;
    if (!is_timeslot(c.dev))
        return t.fail(kBadTs, "is_timeslot failed");
    if (!check_handle(t, c) || !check_record(t, c))
        return -1;
    // msg_id is used directly as the message code in the header, so just these two are let
    // through, before any blocks are taken.
    if (msg_id != CALL_SETUP_ACK && msg_id != CALL_PROCEEDING) {
        errno = EINVAL;
        trace_error(c.dev, crn, "cc_CallAck", "Invalid msg_id=%d", msg_id);
        return t.ret(-1);
    }
    if (!get_blocks(t, c, 0, true) || !check_ts(t, c))
        return -1;
    c.callid = is_crn2callid(c.dev, crn);
    c.put(1);
    c.elem(0x18, {1, 3, 0, 0});
    append_pending(t, c);
    c.header(c.callid, static_cast<unsigned>(msg_id), c.ts & 0x7F);
    return send_wait(t, c, 0, 0, -1, EV_ASYNC) ? t.ret(0) : -1;
}

int cc_GetMoreDigits(CRN crn, int numdigits, int timeout, unsigned int mode) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, "cc_GetMoreDigits");
    trace(g_IsdnTlgExternalEntryArgs, c.dev, crn, "cc_GetMoreDigits", "numdigits=%d,timeout=%d,mode=0x%X", numdigits,
          timeout, mode);
    if (!check_mode(t, mode) || !check_ifc(t, c))
        return -1;
    if (!is_timeslot(c.dev))
        return t.fail(kBadTs, "is_timeslot failed");
    if (!check_handle(t, c) || !get_blocks(t, c, 0, true) || !check_ts(t, c))
        return -1;
    c.callid = is_crn2callid(c.dev, crn);
    c.put(static_cast<unsigned>(numdigits));
    c.header(c.callid, ISDN_MOREDIGIT, c.ts & 0x7F);
    // No reply entries are reserved, so a synchronous call ends on the CCEV_MOREDIGITS or
    // CCEV_TASKFAIL event, or after the caller's time-out.
    if (!send_wait(t, c, CCEV_MOREDIGITS, CCEV_TASKFAIL, timeout, mode))
        return -1;
    return judge_cause(t, c, mode, CCEV_TASKFAIL);
}

int cc_ReqANI(CRN crn, char *anibuf, int req_type, unsigned int mode) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, "cc_ReqANI");
    trace(g_IsdnTlgExternalEntryArgs, c.dev, crn, "cc_ReqANI", "anibuf=0x%lX,req_type=%d,mode=0x%X",
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(anibuf)), req_type, mode);
    if (!check_mode(t, mode))
        return -1;
    if (req_type != 1 && req_type != 2 && req_type != 3 && req_type != 4 && req_type != 9) {
        trace_error(c.dev, crn, "cc_ReqANI", "Invalid req_type=%d", req_type);
        return t.fail(kBadParm, "Invalid req_type");
    }
    if (!anibuf)
        return t.fail(kNullPtr, "anibuf == NULL");
    if (!check_ifc(t, c) || !check_handle(t, c))
        return -1;
    CALL_STRUCT_T *cs = is_get_crnp(c.dev, crn);
    if (!cs)
        return t.fail(kNullPtr, "csptr == NULL");
    // A first byte of zero means that no number has been stored for this call yet.
    if (cs->cs_anibuf[0]) {
        // Known already: nothing is asked of the network.
        std::memcpy(anibuf, cs->cs_anibuf, sizeof cs->cs_anibuf);
        // The whole stored array is copied whatever the number's length, so anibuf must have room
        // for all of cs_anibuf. The last byte is forced to zero to end the string.
        anibuf[sizeof cs->cs_anibuf - 1] = 0;
        // An asynchronous caller expects a CCEV_REQANI event, so one is posted here although no
        // request was sent.
        if (mode == EV_ASYNC) {
            EvtData ed;
            ed.kind(0);
            ed.crn(crn);
            ed.handle(c.dev);
            _kq_pushcurr();
            int r = post(c.dev, CCEV_REQANI, 0, ed, 13);
            _kq_popcurr();
            trace(g_IsdnTlgInformationLabel, c.dev, crn, "cc_ReqANI", "CCEV_REQANI,Error:0x%X",
                  static_cast<unsigned>(r));
        }
        return t.ret(0);
    }
    // Four entries for the four codes listed below in mode 0, none in EV_ASYNC mode.
    if (!get_blocks(t, c, mode == EV_ASYNC ? 0 : 4, true) || !check_ts(t, c))
        return -1;
    c.callid = is_crn2callid(c.dev, crn);
    if (mode == 0)
        c.entries({ISDN_RETANI, CALL_DISC, ISDN_ERROR, ISDN_RESTART});
    c.put(static_cast<unsigned>(req_type));
    c.header(c.callid, ISDN_REQANI, c.ts | 0x80);
    // Set before the send, so the destination is in place however soon the reply comes. After a
    // successful EV_ASYNC send it stays set, and the buffer must outlive this call.
    cs->cs_ani_dest = anibuf;
    // The result is kept rather than tested at once, because a failed send must also clear the
    // destination. The structure is looked up again for that, since the call may have gone during
    // the wait.
    bool sent = send_wait(t, c, CCEV_REQANI, CCEV_TASKFAIL, -1, mode);
    // Past a synchronous wait the buffer is the caller's again.
    if (mode != EV_ASYNC || !sent)
        if (CALL_STRUCT_T *now = is_get_crnp(c.dev, crn))
            now->cs_ani_dest = nullptr;
    if (!sent)
        return -1;
    return judge(t, c, mode, CCEV_TASKFAIL);
}

int cc_GetNetCRV(CRN crn, unsigned int *crvp) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, "cc_GetNetCRV");
    if (!crvp)
        return t.fail(kNullPtr, "crvp == NULL");
    if (!check_ifc(t, c))
        return -1;
    if (!is_timeslot(c.dev))
        return t.fail(kBadTs, "is_timeslot == FALSE");
    if (!check_handle(t, c) || !get_blocks(t, c, 1, false) || !check_ts(t, c))
        return -1;
    isdntk_set_lasterr(c.dev, 170);
    c.callid = is_crn2callid(c.dev, crn);
    *crvp = 0;
    // The guard lasts until the function returns, covering the wait in which the reply delivers
    // the value. *crvp was zeroed first, so it reads 0 if nothing is delivered.
    tki::DestGuard dest(tki::devrec(c.dev), crvp, sizeof *crvp);
    c.entries({ISDN_RETNETCRV});
    c.header(c.callid, ISDN_GETNETCRV, c.ts | 0x80);
    // The awaited event and the error event are the same code, so the event cannot tell success
    // from failure; judge_cause decides by the cause it carries.
    if (!send_wait(t, c, ISDN_RETNETCRV, ISDN_RETNETCRV, -1, 0))
        return -1;
    return judge_cause(t, c, 0, ISDN_RETNETCRV);
}
}
