// Ending calls and restarting a line: the disconnect with a cause, the
// release (given back by the decoder once the firmware confirms it), the
// restart of a whole line guarded by its pending bit, and the message on a
// call that the clear-down and hold commands share.
#include <cerrno>

#include "calls/command.h"

namespace isdn {

// Resolves the CRN to its line, lets prepare make the checks and get the blocks, writes the data
// part, then the header, then sends and judges the event. The header comes after the last data
// byte because it records the length written so far. Data bytes go through c.put, which needs the
// data part, so kDataPart is requested for every message sent here.
int send_on_call(const CallMsg &cm, CRN crn, unsigned mode, int cause) {
    Cmd c;
    if (line_of(crn, c) != 0)
        return -1;
    Traced t(c.dev, crn, cm.fn);
    trace(g_IsdnTlgExternalEntryArgs, c.dev, crn, cm.fn, "cause=%d,mode=0x%X", cause, mode);
    if (!check_mode(t, mode))
        return -1;
    if (cm.first170) {
        if (!check_ifc(t, c))
            return -1;
        isdntk_set_lasterr(c.dev, 170);
    }
    // The same count sizes the command block and decides whether the reply entries are written, so
    // the two always agree. cc_HoldCall in mode EV_ASYNC gets 0 and writes none, while cc_DropCall
    // gets 2 in either mode.
    int count = cm.codes_always || mode == 0 ? static_cast<int>(cm.codes.size()) : 0;
    if (!prepare(t, c, kRecord | kCallid | kDataPart, count))
        return -1;
    if (cm.release) {
        CALL_STRUCT_T *cs = is_get_crnp(c.dev, crn);
        if (!cs)
            return t.fail(kNullPtr, "csptr == NULL");
        // Done before the send, so the flags stay cleared even when the send fails afterwards.
        std::memset(cs->flags, 0, sizeof cs->flags);
    }
    if (count)
        c.entries(cm.codes);
    if (cm.cause) {
        // The first data byte counts the elements built here. With cause 16 the data is 01 08 01
        // 10: one element, id 0x08, length 1, value 16. Pending elements added next do not change
        // this count.
        c.put(1);
        c.elem(0x08, {static_cast<unsigned>(cause) & 0xFF});
    } else {
        c.put(0);
    }
    append_pending(t, c);
    c.header(c.callid, cm.sub, c.ts | 0x80);
    if (!send_wait(t, c, cm.waitevt, cm.errevt, cm.timeout, mode))
        return -1;
    return judge(t, c, mode, cm.errevt);
}

namespace {

const CallMsg kRelease{"cc_ReleaseCall",
                       CALL_DEALLOC,
                       true,
                       {CALL_DEALLOC_ACK, ISDN_ERROR, ISDN_RESTART},
                       true,
                       CCEV_RELEASECALL,
                       CCEV_RELEASECALLFAIL,
                       50,
                       false,
                       true};
constexpr unsigned kRestartErrEvt = 0x84B;  // posted by no decoder: a restart ends with its event or the time-out

// Drops bit 0 alone and leaves the other bits of the byte as they were.
void clear_pending(LD_CC_INFO_T *r) { r->restart = static_cast<unsigned char>(r->restart & ~1u); }

}  // namespace
}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_DropCall(CRN crn, int cause, unsigned int mode) {
    return send_on_call({"cc_DropCall",
                         CALL_DISC,
                         true,
                         {CALL_CLEARED, ISDN_ERROR},
                         true,
                         CCEV_DROPCALL,
                         CCEV_TASKFAIL,
                         -1,
                         false,
                         false},
                        crn, mode, cause);
}

// Always waits (mode 0), with the time-out of 50 from kRelease.
int cc_ReleaseCall(CRN crn) { return send_on_call(kRelease, crn, 0, 16); }

int cc_ReleaseCallEx(CRN crn, unsigned int mode) {
    // The copy shares the reply list of kRelease instead of duplicating it; that is sound because
    // kRelease has static storage and outlives the call.
    CallMsg cm = kRelease;
    cm.fn = "cc_ReleaseCallEx";
    cm.timeout = -1;
    return send_on_call(cm, crn, mode, 16);
}

int cc_Restart(int linedev, unsigned int mode) {
    Traced t(linedev, 0, "cc_Restart");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "cc_Restart", "mode=0x%X", mode);
    if (!check_mode(t, mode))
        return -1;
    Cmd c;
    c.dev = linedev;
    if (!check_ifc(t, c) || !check_handle(t, c) || !check_record(t, c))
        return -1;
    LD_CC_INFO_T *r = c.ldp;
    // Any set bit in the byte refuses the restart, though this function itself sets and clears bit
    // 0 only.
    if (r->restart)
        return t.fail(E_ISRESTART, "ldp->restart == TRUE");
    // Set before the blocks are taken and the send starts, so every failure below has to clear it
    // again. After a successful send it is left set on return.
    r->restart = static_cast<unsigned char>(r->restart | 1u);
    if (!get_blocks(t, c, 2, false) || !check_ts(t, c)) {
        clear_pending(r);
        return -1;
    }
    // A restart concerns the line and not a call: the call id word is 0 and the top bit of the
    // slot byte is off, where call messages set it. No data part was requested, so the length is
    // 0.
    c.header(0, ISDN_ECHO_ABORT, c.ts & 0x7F);
    c.entries({ISDN_ERROR, ISDN_ECHO_ABORT});
    if (!send_wait(t, c, CCEV_RESTART, kRestartErrEvt, 40, mode)) {
        clear_pending(r);
        return -1;
    }
    return t.ret(0);
}
}
