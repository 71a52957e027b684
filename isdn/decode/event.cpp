// The decoder of unsolicited ISDN messages: call messages by the table of
// their codes, the facility family without a call, the line and data-link
// messages, terminal registration and line restart.
#include "capture/capture.h"
#include "decode.h"

namespace isdn {

namespace {

// Read by row_of, which takes the first row with a matching code. For example, CALL_DISC with
// cause byte 0x10 sets cs_state 1 and cs_cause 0x210, then posts CCEV_DISCONNECTED with error
// 0x210 and any not-ready event after it. The Hdr2 rows store the header status as the call's
// cause and post a not-ready event first.
const CallRow kCallRows[] = {
    {CALL_DISC, CCEV_DISCONNECTED, Start::Zero, Change::Disc, Err::Cause, Order::After},
    {CALL_INCOMING, CCEV_OFFERED, Start::Three, Change::Incoming, Err::Zero, Order::After},
    {CALL_PROGRESS, CCEV_PROGRESSING, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_REJECTION, CCEV_DISCONNECTED, Start::Zero, Change::Reject, Err::CauseOr200, Order::Before},
    {CALL_UUI, CCEV_USRINFO, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_FACILITY, CCEV_FACILITY, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_FACILITY_ACK, CCEV_FACILITY_ACK, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_FACILITY_REJ, CCEV_FACILITY_REJ, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_MSG11, CCEV_MSG11, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_NOTIFY, CCEV_NOTIFY, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_CLEARED, CCEV_DROPCALL, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_INFO, CCEV_CALLINFO, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_ALERT, CCEV_ALERTING, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_CONNECT, CCEV_CONNECTED, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {CALL_SETUP_ACK, CCEV_SETUP_ACK, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_CONNECT_ACK, CCEV_ANSWERED, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {CALL_PROCEEDING, CCEV_PROCEEDING, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_STATUS, CCEV_STATUS, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_STATUS_ENQ, CCEV_STATUS_ENQUIRY, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_TRANSIT, CCEV_TRANSIT, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_MSG206, CCEV_MSG206, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_TRANSFER_ACK, CCEV_TRANSFERACK, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_MSG208, CCEV_MSG208, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_MSG211, CCEV_MSG211, Start::Hdr2, Change::CauseHdr2, Err::Zero, Order::Before},
    {CALL_RET_REJ, CCEV_RETRIEVEREJ, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_RET_ACK, CCEV_RETRIEVEACK, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_RETRIEVE, CCEV_RETRIEVECALL, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {CALL_HOLD_REJ, CCEV_HOLDREJ, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_HOLD_ACK, CCEV_HOLDACK, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_HOLD, CCEV_HOLDCALL, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {ISDN_MOREDIGIT, CCEV_MOREDIGITS, Start::Zero, Change::MoreDigits, Err::Zero, Order::Instead},
    {CALL_ALERT_ACK, CCEV_ACCEPT, Start::Zero, Change::None, Err::Zero, Order::After},
};

// Facility-family messages that are global with call id 0 and time-slot byte 0.
bool global_family(unsigned sub) {
    // Each code listed here must also have a row in kCallRows: mt_event takes the event from that
    // row without testing for null.
    switch (sub) {
    case CALL_FACILITY_ACK:
    case CALL_FACILITY_REJ:
    case CALL_MSG11:
    case CALL_TRANSIT:
    case CALL_MSG206:
    case CALL_TRANSFER_ACK:
    case CALL_MSG208:
    case CALL_MSG211: return true;
    default: return false;
    }
}

// CALL_FACILITY, CALL_NOTIFY and CALL_INFO: null-reference and global events.
struct NonCallRow {
    // The message code; null_event applies when bit 0x80 of the time-slot byte is clear,
    // global_event when it is set and the call id is 0.
    unsigned sub;
    unsigned null_event;
    unsigned global_event;
};
// These codes have rows in kCallRows as well, used when non_call finds a real call id.
const NonCallRow kNonCall[] = {
    {CALL_FACILITY, CCEV_FACILITYNULL, CCEV_FACILITYGLOBAL},
    {CALL_NOTIFY, CCEV_NOTIFYNULL, CCEV_NOTIFYGLOBAL},
    {CALL_INFO, CCEV_INFONULL, CCEV_INFOGLOBAL},
};

// Keeps a message without call reference and posts its event; false when
// the message is a call message after all.
bool non_call(int dev, const In &m, EvtData &ed, const NonCallRow &row) {
    // Without a line record there is nowhere to keep the data. The message is dropped with the
    // last error set, and true stops the caller from decoding it as a call message.
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r) {
        isdntk_set_lasterr(dev, kSystem);
        return true;
    }
    // A clear bit 0x80 means a null reference whatever the call id holds. With the bit set, only
    // call id 0 is handled here.
    bool null_ref = !(m.ts() & 0x80);
    if (!null_ref && m.callid() != 0)
        return false;
    // The line has one such block, so each message overwrites the one before it. It is filled
    // before the post, so the event's handler can read it.
    NONCRN_BLK &b = r->lpNonCrnBlk;
    b.nSapi = static_cast<int>(m.byte(3));
    b.nCes = static_cast<int>(m.byte(4));
    // The first five data bytes are not part of the stored text. A length of 12 keeps 7 bytes, a
    // length of 3 gives -2 and is raised to 0, and anything above NONCRN_DATA_MAX is cut.
    int n = m.len - 5;
    n = n < 0 ? 0 : n > NONCRN_DATA_MAX ? NONCRN_DATA_MAX : n;
    b.length = static_cast<short>(n);
    std::memcpy(b.data, m.data + 5, static_cast<std::size_t>(n));
    post(dev, null_ref ? row.null_event : row.global_event, 0, ed);
    return true;
}

// The line form of the event data: kind 1, no CRN.
void line_form(EvtData &ed) {
    ed.kind(1);
    ed.crn(0xFFFFFFFFu);
}

// The first n bytes of the data part as event data.
void post_data(int dev, unsigned type, int err, const In &m, int n) {
    // n must not exceed these 32 bytes, and the message must have n bytes to read; the callers
    // pass fixed sizes from 6 to 24. The buffer lives only for this call, so the receiver must
    // copy what it keeps.
    unsigned char b[32] = {};
    std::memcpy(b, m.data, static_cast<std::size_t>(n));
    IsdnPostCCEvent(dev, type, n, b, err);
}

// Handles three message codes that share the status test but differ in the data they pass on. A
// non-zero status becomes the last error and the event's error, for example 5 gives 0x105.
void term_registration(int dev, const In &m, EvtData &ed) {
    line_form(ed);
    int status = m.status();
    int err = status_err(status);
    if (status)
        ntk_set_lasterr(dev, err);
    else
        ed.sapi(m.value());
    switch (m.sub()) {
    case ISDN_RCVTERMREG_NACK:
        if (!status) {
            // Sends only the four bytes of ed from the SAPI on, not the whole event data, so the
            // SAPI has to be stored first.
            IsdnPostCCEvent(dev, CCEV_RCVTERMREG_NACK, 4, ed.b + EC_SAPI, 0);
        } else {
            // SAPI, CES and the status byte, as the consumers read them.
            unsigned char b[4] = {static_cast<unsigned char>(m.value()), 0, static_cast<unsigned char>(status), 0};
            IsdnPostCCEvent(dev, CCEV_RCVTERMREG_NACK, 4, b, err);
        }
        break;
    // The amount of data depends on the status: 6 bytes on success and 22 on failure here, 24 and
    // 21 for a registration.
    case ISDN_RCVTERMREG_ACK: post_data(dev, CCEV_RCVTERMREG_ACK, err, m, status ? 22 : 6); break;
    default: post_data(dev, CCEV_TERM_REGISTER, err, m, status ? 21 : 24); break;
    }
}

// Translates three status values and passes the rest through: 1 becomes 453, while 0 stays 0 and 3
// stays 3.
unsigned dchan_status(int status) {
    switch (status) {
    case 1: return 453;
    case 2: return 454;
    case 5: return 455;
    default: return static_cast<unsigned>(status);
    }
}

// Takes what mt_event has not handled as a call or global message. Each case fills only the parts
// of ed its event needs, and the cases differ in whether the status gets the 0x100 mark.
void line_message(int dev, const In &m, EvtData &ed) {
    unsigned sub = m.sub();
    unsigned short callid = static_cast<unsigned short>(m.callid());
    switch (sub) {
    case ISDN_L3TIMEOUT: post_data(dev, CCEV_TIMER, 0, m, 10); return;
    case ISDN_QUEUE_CLEAR:
    case ISDN_QUEUE_WARNING:
    case ISDN_QUEUE_OVERFLOW:
    case ISDN_CALL_REJECT: {
        // Indexed by the distance from ISDN_QUEUE_CLEAR, so the four codes must be consecutive and
        // in this order: a code two above it selects CCEV_L2QOVERFLOW. The status goes out as it
        // is, without 0x100.
        static const unsigned kEvt[] = {CCEV_L2QCLEAR, CCEV_L2QWARNING, CCEV_L2QOVERFLOW, CCEV_CALLREJECT};
        line_form(ed);
        ed.cause(static_cast<unsigned>(m.status()));
        post(dev, kEvt[sub - ISDN_QUEUE_CLEAR], m.status(), ed);
        return;
    }
    case ISDN_CALL_DIALING:
        ed.crn(is_callid2crn(dev, callid));
        post(dev, CCEV_DIALING, 0, ed);
        return;
    case ISDN_RESTART:
    case ISDN_ECHO_ABORT: {
        // Only a device with a restart under way gets the event; otherwise the message is dropped
        // silently.
        if (!is_restart(dev))
            return;
        ed.crn(is_callid2crn(dev, callid));
        int err = status_err(m.status());
        ed.cause(static_cast<unsigned>(err));
        // Done before the post, so a handler of CCEV_RESTART finds the restart already cleaned up.
        is_clean_restart(dev);
        post(dev, CCEV_RESTART, err, ed);
        return;
    }
    case ISDN_PUTEVT: putevt(dev, m, ed); return;
    case ISDN_RCVTERMREG_NACK:
    case ISDN_RCVTERMREG_ACK:
    case ISDN_TERM_REGISTER: term_registration(dev, m, ed); return;
    case ISDN_MSG197:
    // Taken without an event; without this case they would reach the default and be posted as
    // CCEV_ISDNMSG.
    case ISDN_UNBLOCK_TS: return;
    // Goes to the trace file rather than to the application, which hears of it only when board
    // memory cannot be read.
    case ISDN_TRCINFO: trace_report(dev, m); return;
    case ISDN_SNDFRAME:
    case ISDN_SETMINDIG: {
        line_form(ed);
        int err = status_err(m.status());
        ed.cause(static_cast<unsigned>(err));
        // The message code itself serves as the event type, so both codes must keep values the
        // application knows as events.
        post(dev, sub, err, ed);
        return;
    }
    case ISDN_GETFRAME:
        // Only the kind is set, because getframe leaves it to its caller.
        ed.kind(1);
        getframe(dev, m, ed);
        return;
    case ISDN_SETBILLING: {
        ed.crn(is_callid2crn(dev, callid));
        // A failure is told as CCEV_TASKFAIL and not as a billing event: status 5 gives cause and
        // error 0x105.
        unsigned status = m.byte(0);
        if (status == 0) {
            post(dev, CCEV_SETBILLING, 0, ed);
        } else {
            ed.cause(status | 0x100);
            post(dev, CCEV_TASKFAIL, static_cast<int>(status | 0x100), ed);
        }
        return;
    }
    case ISDN_DCHAN_STATUS: {
        line_form(ed);
        // The translated value serves as both cause and error, so a status of 2 is reported as 454
        // in both places.
        unsigned st = dchan_status(m.status());
        ed.cause(st);
        ed.sapi(m.byte(0));
        ed.ces(m.byte(1));
        post(dev, CCEV_D_CHAN_STATUS, static_cast<int>(st), ed);
        return;
    }
    case ISDN_RETANI: retani(dev, m, ed); return;
    case ISDN_ERROR: isdn_error(dev, m, ed); return;
    case ISDN_MAINTREP: {
        int err = status_err(m.status());
        if (err)
            ntk_set_lasterr(dev, err);
        // Data byte 5 picks the event: 8 means CCEV_SERVICE, any other value CCEV_SETCHANSTATE.
        // Both get the same 22 bytes, even when the status is an error.
        post_data(dev, m.byte(5) == 8 ? CCEV_SERVICE : CCEV_SETCHANSTATE, err, m, 22);
        return;
    }
    // A code without a case is still passed on, as one data byte holding the low 8 bits of the
    // code.
    default: {
        ed.crn(is_callid2crn(dev, callid));
        unsigned char code = static_cast<unsigned char>(sub);
        IsdnPostCCEvent(dev, CCEV_ISDNMSG, 1, &code, 0);
        return;
    }
    }
}

}  // namespace

// The tests go from special to general. Messages without a call must be caught before the table
// lookup, because their codes have rows there too and call_message would look for a call that does
// not exist.
void mt_event(int dev, const In &m) {
    EvtData ed;
    if (m.hdr[kHdrCmd] != ISDN_CMD) {
        trace(g_IsdnTlgInformationLabel, dev, 0, "is_mt_event", "kv_cmd %u is not ISDN_CMD", m.hdr[kHdrCmd]);
        return;
    }
    // Set once here, since every branch below posts or hands on this same ed.
    ed.handle(dev);
    unsigned sub = m.sub();
    if (global_family(sub) && m.callid() == 0 && m.ts() == 0) {
        fill_2bdata(m, ed, dev);
        // Clears the last error before the event is told, so its handler does not find an older
        // one.
        ntk_set_lasterr(dev, 0);
        post(dev, row_of(kCallRows, sub)->event, 0, ed);
        return;
    }
    // A false from non_call is not an error: the loop ends and the message goes on to the table as
    // a call message.
    for (const NonCallRow &r : kNonCall)
        if (r.sub == sub && non_call(dev, m, ed, r))
            return;
    // A status message with call id 0 concerns the line, so it is posted in line form with the raw
    // status as cause and error. With another call id it is decoded by its row.
    if ((sub == CALL_STATUS || sub == CALL_STATUS_ENQ) && m.callid() == 0) {
        line_form(ed);
        ed.cause(static_cast<unsigned>(m.status()));
        post(dev, sub == CALL_STATUS ? CCEV_STATUS : CCEV_STATUS_ENQUIRY, m.status(), ed);
        return;
    }
    // CALL_INCOMING comes this way too; call_message turns it over to the code that sets up a new
    // call.
    if (const CallRow *row = row_of(kCallRows, sub)) {
        call_message(dev, m, ed, *row);
        return;
    }
    line_message(dev, m, ed);
}

}  // namespace isdn
