// Call set-up in the ISDN network model: a CALL_SETUP on a line is answered
// with proceeding and offered as CALL_INCOMING, with the set-up's numbers and
// the far line's channel, on the same time slot of the looped board; the
// called side's alerting, connect, acknowledge and progress reach the caller.
// The network refuses a set-up (CALL_REJECTION with a cause) when the line has
// no looped line (34), nobody holds the far line (18), the far line carries a
// call (17), or a script says so (isdnsetup); it stays silent when a script
// says so.
#include "isdn/call.h"

namespace isdnsim {

namespace {

constexpr uint16_t kMaxFwId = 0x7FFF;  // firmware call ids and call references are 15 bits
constexpr uint8_t kIeProgress = 0x1E;

// The next value of a 15-bit counter that is not 0.
uint16_t take(uint16_t &next) {
    uint16_t v = next;
    next = v >= kMaxFwId ? 1 : static_cast<uint16_t>(v + 1);
    return v;
}

// A firmware call id of the far line's board that the line does not use.
uint16_t new_callid(BoardIsdn &b, const LineIsdn &l) {
    for (uint16_t i = 0; i < kMaxFwId; ++i) {
        uint16_t id = take(b.next_callid);
        if (!l.calls.count(id))
            return id;
    }
    return 0;
}

void refuse(Driver &drv, Device &line, CallLeg &leg, uint8_t cause, const Msg &m) {
    leg.state = 0;
    leg.pending.reset();
    wire(drv, line, leg, 'R', kQReleaseComplete, q_cause(cause, true));
    deliver(drv, line, call_id(m), kCallRejection, cause_data(cause), &m);
}

// The cause the network refuses a call to the far line with, 0 when none.
uint8_t far_refusal(Driver &drv, Device *far) {
    if (!far || !is_line(far) || !isdn_board(drv, *far))
        return kCauseNoCircuit;
    if (drv.holders(far->handle).empty())
        return kCauseNoAnswer;
    return in_use(line_state(*far)) ? kCauseBusy : 0;
}

// Offers the call on the far line: its own call id and call reference, the
// set-up's elements with the far line's channel first.
void offer(Driver &drv, Device &line, uint16_t id, Device &far, const std::vector<Element> &els, const Bytes &raw) {
    Device *fb = isdn_board(drv, far);
    BoardIsdn &b = board_isdn(drv, *fb);
    uint16_t fid = new_callid(b, line_state(far));
    CallLeg &fleg = line_state(far).calls[fid];
    fleg.state = 6;
    fleg.cref = take(b.next_cref);
    fleg.peer = line.handle;
    fleg.peer_id = id;
    CallLeg &leg = line_state(line).calls[id];
    leg.peer = far.handle;
    leg.peer_id = fid;
    wire(drv, far, fleg, 'R', kQSetup, q_setup(far, els));
    std::vector<Element> in{
        {kIeChannel, {1, 3, static_cast<uint8_t>(far.attr_long("slot", 0)), static_cast<uint8_t>(b.ifc)}}};
    for (const Element &e : els)
        if (e.id != kIeChannel)
            in.push_back(e);
    deliver(drv, far, fid, kCallIncoming, join(in, raw));
}

}  // namespace

void setup_cmd(Driver &drv, Device &line, const Msg &m) {
    LineIsdn &l = line_state(line);
    uint16_t id = call_id(m);
    std::vector<Element> els;
    Bytes raw;
    if (!m.data || !split(*m.data, els, raw))
        return call_error(drv, line, m, kStBadLength);
    if (in_use(l) || l.calls.count(id))
        return call_error(drv, line, m, kStInUse);
    Device *board = isdn_board(drv, line);
    if (!board)
        return call_error(drv, line, m, kStBadValue);
    CallLeg &leg = l.calls[id];
    leg.state = 1;
    leg.origin = true;
    leg.cref = take(board_isdn(drv, *board).next_cref);
    wire(drv, line, leg, 'T', kQSetup, q_setup(line, els));
    if (l.setup == SetupMode::Silent) {
        leg.pending = m;
        return;
    }
    Device *far = trunksim::far_slot(drv, line);
    uint8_t cause = l.setup == SetupMode::Refuse ? l.refuse_cause : far_refusal(drv, far);
    if (cause)
        return refuse(drv, line, leg, cause, m);
    leg.state = 3;
    wire(drv, line, leg, 'R', kQProceeding, q_channel(line));
    deliver(drv, line, id, kCallProceeding, {}, &m);
    leg.pending = m;
    offer(drv, line, id, *far, els, raw);
}

// CALL_ALERT of the called side: acknowledged, and the caller is alerted.
void alert_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = call_of(drv, line, m);
    if (!leg)
        return;
    leg->state = 7;
    wire(drv, line, *leg, 'T', kQAlerting);
    deliver(drv, line, call_id(m), kAlertAck, {}, &m);
    Device *far = nullptr;
    if (CallLeg *p = peer_of(drv, *leg, &far)) {
        p->state = 4;
        wire(drv, *far, *p, 'R', kQAlerting);
        deliver(drv, *far, leg->peer_id, kCallAlert, {});
    }
}

// CALL_CONNECT of the called side: the network acknowledges it and connects
// the caller, who acknowledges in turn.
void connect_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = call_of(drv, line, m);
    if (!leg)
        return;
    leg->state = 10;
    wire(drv, line, *leg, 'T', kQConnect);
    wire(drv, line, *leg, 'R', kQConnectAck);
    deliver(drv, line, call_id(m), kCallConnectAck, {}, &m);
    Device *far = nullptr;
    if (CallLeg *p = peer_of(drv, *leg, &far)) {
        p->state = 10;
        wire(drv, *far, *p, 'R', kQConnect);
        wire(drv, *far, *p, 'T', kQConnectAck);
        deliver(drv, *far, leg->peer_id, kCallConnect, {});
    }
}

// The called side's set-up acknowledge or proceeding: sent, never answered.
void ack_cmd(Driver &drv, Device &line, const Msg &m) {
    if (CallLeg *leg = leg_of(line, call_id(m)))
        wire(drv, line, *leg, 'T', m.cmd_byte(kHdrCode) == kCallSetupAck ? kQSetupAck : kQProceeding);
}

// CALL_PROGRESS: never answered; the far side gets it with its indicator.
void progress_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = leg_of(line, call_id(m));
    if (!leg)
        return;
    std::vector<Element> els;
    Bytes raw;
    const Element *ind = m.data && split(*m.data, els, raw) ? find_element(els, kIeProgress) : nullptr;
    uint8_t value = ind && !ind->content.empty() ? ind->content[0] : 0;
    // Coding ITU-T, location user; the progress description.
    wire(drv, line, *leg, 'T', kQProgress, {kIeProgress, 2, 0x80, static_cast<uint8_t>(0x80 | value)});
    Device *far = nullptr;
    if (CallLeg *p = peer_of(drv, *leg, &far)) {
        wire(drv, *far, *p, 'R', kQProgress, {kIeProgress, 2, 0x80, static_cast<uint8_t>(0x80 | value)});
        deliver(drv, *far, leg->peer_id, kCallProgress, {1, kIeProgress, 1, value});
    }
}

}  // namespace isdnsim
