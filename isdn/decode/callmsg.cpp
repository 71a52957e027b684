// The call-message steps shared by the event and reply decoders: the CRN of
// the call id, the call structure (none: 902), the change a row makes, the
// element walk and the order of the row event and a buffer-not-ready event.
#include "decode.h"
#include "kql.h"

namespace isdn {

namespace {

// Marks the cause byte with 0x200, so a byte of 0x10 becomes 0x210.
unsigned first_cause(const In &m) { return m.byte(3) | 0x200; }

// A non-zero notready is itself the event type to post; 0 means the element walk had nothing to
// report.
void post_notready(int dev, EvtData &ed, int notready) {
    if (notready)
        post(dev, static_cast<unsigned>(notready), is_evt2errcode(notready), ed);
}

// Prefers a call structure already queued for the device and keeps its CRN; only without one is a
// new CRN drawn.
void incoming(int dev, const In &m, EvtData &ed) {
    CRN crn = 0xFFFFFFFFu;
    auto *cs = static_cast<CALL_STRUCT_T *>(_kq_claim(dev, KQ_KEY_CALLSTRUCT));
    if (cs) {
        // A failed removal is only recorded as the last error; the call is still offered.
        if (_kq_remove(dev, KQ_KEY_CALLSTRUCT) != 0)
            ntk_set_lasterr(dev, kSystem);
        crn = cs->cs_crn;
    } else {
        crn = static_cast<CRN>(is_get_next_crn(dev));
        cs = is_get_crnp(dev, crn);
    }
    ed.crn(crn);
    ed.kind(0);
    ed.cause(3);
    // The CRN is already in ed, so the failure event names it too. The call id is mapped only when
    // a structure exists.
    if (!cs || is_map_crn2callid(dev, crn, static_cast<unsigned short>(m.callid())) != 0) {
        ntk_set_lasterr(dev, kNullPtr);
        is_release_crn(dev, crn);
        post(dev, CCEV_TASKFAIL, kNullPtr, ed);
        return;
    }
    cs->cs_state = 0;
    int r = fill_iedata(m, ed, cs, CCEV_OFFERED);
    // Stored before CCEV_OFFERED goes out, so whoever handles that event finds the CRN in place.
    if (cs->cs_crndest)
        *cs->cs_crndest = crn;
    post(dev, CCEV_OFFERED, 0, ed);
    post_notready(dev, ed, r == CCEV_OFFERED ? 0 : r);
}

// The element walk comes first because it needs cs, which must not be touched once the CRN is
// released. The final event still carries the CRN, as ed holds its own copy.
void dealloc(int dev, const In &m, EvtData &ed, CALL_STRUCT_T *cs) {
    int r = fill_iedata(m, ed, cs, CCEV_RELEASECALL);
    post_notready(dev, ed, r == CCEV_RELEASECALL ? 0 : r);
    new_release_callid(dev, static_cast<unsigned short>(m.callid()));
    // Released before the event is told: an application woken by it finds
    // the CRN gone.
    is_release_crn(dev, ed.crn());
    post(dev, CCEV_RELEASECALL, 0, ed);
}

}  // namespace

// Runs in fixed steps: find the call, change its structure, walk the elements, choose the error,
// then post in the row's order. The change precedes the walk and the error choice, since both may
// use the updated structure.
void call_message(int dev, const In &m, EvtData &ed, const CallRow &row) {
    if (row.change == Change::Incoming) {
        incoming(dev, m, ed);
        return;
    }
    unsigned short callid = static_cast<unsigned short>(m.callid());
    ed.crn(is_callid2crn(dev, callid));
    ed.kind(0);
    // Only Hdr2 rows start with the header status as cause. Start::Three needs no case, because
    // incoming() sets 3 itself.
    ed.cause(row.start == Start::Hdr2 ? static_cast<std::uint32_t>(m.status()) : 0);
    CALL_STRUCT_T *cs = is_get_crnp(dev, ed.crn());
    if (!cs) {
        ntk_set_lasterr(dev, kNullPtr);
        // Sets both mark bits on the status: 0x10 is reported as 0x310.
        if (row.start == Start::Hdr2)
            ed.cause(ed.cause() | 0x300);
        // These two changes give up the call id even when no structure is found for it.
        if (row.change == Change::MoreDigits || row.change == Change::Dealloc)
            new_release_callid(dev, callid);
        post(dev, row.change == Change::Dealloc ? CCEV_RELEASECALLFAIL : CCEV_TASKFAIL, kNullPtr, ed);
        return;
    }
    // The walk below gets the structure in its new state. Changes without a case leave it as it
    // is.
    switch (row.change) {
    case Change::Disc:
        cs->cs_state = 1;
        cs->cs_cause = first_cause(m);
        break;
    case Change::Reject:
        cs->cs_state = 4;
        cs->cs_cause = first_cause(m);
        break;
    case Change::CauseHdr2: cs->cs_cause = static_cast<unsigned>(m.status()); break;
    case Change::Connect:
        cs->cs_state = 0;
        cs->cs_cause = 0;
        break;
    case Change::Cleared:
        // Only state 0 moves to 3, so a state set earlier by Disc (1) or Reject (4) is kept.
        if (cs->cs_state == 0)
            cs->cs_state = 3;
        break;
    case Change::RejCause:
        cs->cs_state = 0;
        cs->cs_cause = first_cause(m);
        break;
    // Returns at once: dealloc has posted its own events and released the CRN, so cs is no longer
    // usable.
    case Change::Dealloc: dealloc(dev, m, ed, cs); return;
    default: break;
    }
    if (row.change == Change::Disc || row.change == Change::RejCause)
        ntk_set_lasterr(dev, static_cast<int>(cs->cs_cause));
    // Getting the row's own event back means all went well; another value is the type of the
    // not-ready event.
    int r = fill_iedata(m, ed, cs, static_cast<int>(row.event));
    int notready = r == static_cast<int>(row.event) ? 0 : r;
    int err = 0;
    // Chosen after the walk, because CauseOr200 reads the cause in ed and the last case depends on
    // notready.
    switch (row.err) {
    case Err::Zero: break;
    case Err::Cause: err = static_cast<int>(cs->cs_cause); break;
    case Err::CauseOr200: err = static_cast<int>(ed.cause() | 0x200); break;
    case Err::CauseUnlessNotReady: err = notready ? 0 : static_cast<int>(cs->cs_cause); break;
    }
    switch (row.order) {
    case Order::After:
        post(dev, row.event, err, ed);
        post_notready(dev, ed, notready);
        break;
    case Order::Before:
        // The last error is set between the two posts, so it holds the call's cause when the row
        // event goes out.
        post_notready(dev, ed, notready);
        ntk_set_lasterr(dev, static_cast<int>(cs->cs_cause));
        post(dev, row.event, err, ed);
        break;
    // Posts one event only: the row's own or the not-ready one, whichever r names. The row's err
    // is not used.
    case Order::Instead: post(dev, static_cast<unsigned>(r), is_evt2errcode(r), ed); break;
    }
}

void retani(int dev, const In &m, EvtData &ed) {
    ed.kind(0);
    ed.crn(is_callid2crn(dev, static_cast<unsigned short>(m.callid())));
    // Zero means the number has arrived. A status of 5 is reported as 0x105.
    int status = static_cast<signed char>(m.byte(0));
    if (status) {
        // The request is over: the number will not come to its buffer.
        if (CALL_STRUCT_T *cs = is_get_crnp(dev, ed.crn()))
            cs->cs_ani_dest = nullptr;
        ntk_set_lasterr(dev, status | 0x100);
        ed.cause(static_cast<unsigned>(status | 0x100));
        post(dev, CCEV_TASKFAIL, status | 0x100, ed);
        return;
    }
    CALL_STRUCT_T *cs = is_get_crnp(dev, ed.crn());
    if (!cs) {
        ntk_set_lasterr(dev, kNullPtr);
        post(dev, CCEV_TASKFAIL, kNullPtr, ed);
        return;
    }
    // Copied before the post, so the number is in place when CCEV_REQANI is handled.
    cp_retani(m, cs);
    post(dev, CCEV_REQANI, 0, ed);
}

void isdn_error(int dev, const In &m, EvtData &ed) {
    unsigned short callid = static_cast<unsigned short>(m.callid());
    ed.kind(0);
    // Looked up before the release below, which gives up the call id.
    ed.crn(is_callid2crn(dev, callid));
    int err = static_cast<int>(m.byte(0) | 0x100);
    ed.cause(static_cast<unsigned>(err));
    ntk_set_lasterr(dev, err);
    // Status byte 0x11 also ends the call: its call id and CRN are released before the event is
    // told. Other errors leave the call alone.
    if (err == 0x111) {
        new_release_callid(dev, callid);
        is_release_crn(dev, ed.crn());
    }
    post(dev, CCEV_TASKFAIL, err, ed);
}

// The call id field carries the event type here, so the CRN has to come from the line device
// instead.
void putevt(int dev, const In &m, EvtData &ed) {
    ed.kind(0);
    ed.crn(static_cast<std::uint32_t>(cc_LineDev2CRN(dev)));
    post(dev, m.callid(), 0, ed);
}

// The caller fills in the kind beforehand; only the event type is decided here.
void getframe(int dev, const In &m, EvtData &ed) { post(dev, cp_2_l3(dev, m) ? CCEV_L2FRAME : CCEV_L2NOBFFR, 0, ed); }

}  // namespace isdn
