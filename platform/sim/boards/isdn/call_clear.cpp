// Clear-down, hold and retrieve, restart and echo in the ISDN network model:
// a disconnect is acknowledged with CALL_CLEARED and reaches the far side as
// CALL_DISC; a release (CALL_DEALLOC) ends the call on its side, clearing it
// first when it is still up; hold and retrieve of a connected call are
// acknowledged (refused with cause 101 in another state); a restart clears
// every call of the line; an echo (ISDN_ECHO) sends back the message its data
// byte names, and one naming ISDN_RESTART for a call aborts that call.
#include "isdn/call.h"

namespace isdnsim {

namespace {

constexpr uint8_t kQRestartIndicator = 0x79;

}  // namespace

void disconnect_peer(Driver &drv, CallLeg &leg, uint8_t cause) {
    Device *far = nullptr;
    CallLeg *p = peer_of(drv, leg, &far);
    uint16_t peer_id = leg.peer_id;
    leg.peer = kvsim::kNoHandle;
    if (!p)
        return;
    p->peer = kvsim::kNoHandle;
    if (p->state == 0 || p->state == 12)
        return;
    p->state = 12;
    wire(drv, *far, *p, 'R', kQDisconnect, q_cause(cause, true));
    deliver(drv, *far, peer_id, kCallDisc, cause_data(cause));
}

void clear_call(Driver &drv, Device &line, CallLeg &leg, uint8_t cause) {
    leg.pending.reset();
    if (leg.state == 12) {
        wire(drv, line, leg, 'T', kQRelease);
        wire(drv, line, leg, 'R', kQReleaseComplete);
    } else if (leg.state != 0) {
        wire(drv, line, leg, 'T', kQDisconnect, q_cause(cause, false));
        wire(drv, line, leg, 'R', kQRelease);
        wire(drv, line, leg, 'T', kQReleaseComplete);
    }
    leg.state = 0;
    leg.held = false;
    disconnect_peer(drv, leg, cause);
}

// CALL_DISC with the cause element first: CALL_CLEARED once the call is clear.
void disc_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = call_of(drv, line, m);
    if (!leg)
        return;
    uint8_t cause = cause_of(m);
    clear_call(drv, line, *leg, cause ? cause : kCauseNormal);
    deliver(drv, line, call_id(m), kCallCleared, {}, &m);
}

// CALL_DEALLOC: the call id is free again; CALL_DEALLOC_ACK, also for an id
// the line does not know (the host only gets its call back).
void dealloc_cmd(Driver &drv, Device &line, const Msg &m) {
    uint16_t id = call_id(m);
    if (CallLeg *leg = leg_of(line, id)) {
        uint8_t cause = cause_of(m);
        clear_call(drv, line, *leg, cause ? cause : kCauseNormal);
        line_state(line).calls.erase(id);
    }
    deliver(drv, line, id, kDeallocAck, {}, &m);
}

void hold_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = call_of(drv, line, m);
    if (!leg)
        return;
    wire(drv, line, *leg, 'T', kQHold);
    if (leg->state != 10 || leg->held) {
        wire(drv, line, *leg, 'R', kQHoldRej, q_cause(kCauseWrongState, true));
        deliver(drv, line, call_id(m), kHoldRej, cause_data(kCauseWrongState), &m);
        return;
    }
    leg->held = true;
    wire(drv, line, *leg, 'R', kQHoldAck);
    deliver(drv, line, call_id(m), kHoldAck, {}, &m);
}

void retrieve_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = call_of(drv, line, m);
    if (!leg)
        return;
    wire(drv, line, *leg, 'T', kQRetrieve);
    if (!leg->held || in_use(line_state(line))) {
        wire(drv, line, *leg, 'R', kQRetrieveRej, q_cause(kCauseWrongState, true));
        deliver(drv, line, call_id(m), kRetRej, cause_data(kCauseWrongState), &m);
        return;
    }
    leg->held = false;
    wire(drv, line, *leg, 'R', kQRetrieveAck, q_channel(line));
    deliver(drv, line, call_id(m), kRetAck, {}, &m);
}

// The host's answer to a hold or retrieve request of the far end: sent,
// never answered.
void peer_answer_cmd(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = leg_of(line, call_id(m));
    if (!leg)
        return;
    struct Answer {
        uint8_t code, q;
        bool held, changes;
    };
    static const Answer kAnswers[] = {
        {kHoldAck, kQHoldAck, true, true},
        {kHoldRej, kQHoldRej, false, false},
        {kRetAck, kQRetrieveAck, false, true},
        {kRetRej, kQRetrieveRej, false, false},
    };
    for (const Answer &a : kAnswers)
        if (a.code == m.cmd_byte(kHdrCode)) {
            wire(drv, line, *leg, 'T', a.q);
            if (a.changes)
                leg->held = a.held;
        }
}

// ISDN_ECHO_ABORT: every call of the line is cleared (their far sides are
// disconnected with cause 41), the restart and its acknowledge cross the D
// channel, and the command is answered.
void restart_cmd(Driver &drv, Device &line, const Msg &m) {
    LineIsdn &l = line_state(line);
    for (auto &[id, leg] : l.calls)
        disconnect_peer(drv, leg, kCauseTempFailure);
    l.calls.clear();
    l.waiting.reset();
    // The restart indicator: the channels the channel identification names.
    Bytes els = q_channel(line);
    els.insert(els.end(), {kQRestartIndicator, 1, 0x80});
    wire_global(drv, line, 'T', kQRestart, els);
    wire_global(drv, line, 'R', kQRestartAck, els);
    line_reply(drv, line, m, kEchoAbort, 0);
}

// ISDN_ECHO: the message of the data byte comes back, unsolicited, with the
// same call-id field.
void echo_cmd(Driver &drv, Device &dev, const Msg &m) {
    if (!m.data || m.data->size() != 1)
        return line_reply(drv, dev, m, kEcho, kStBadLength);
    uint8_t code = (*m.data)[0];
    uint16_t id = call_id(m);
    if (code == kIsdnRestart && id != 0)
        if (CallLeg *leg = leg_of(dev, id))
            clear_call(drv, dev, *leg, kCauseTimerExpiry);
    message(drv, dev, code, id, {}, 0, (m.cmd_byte(kHdrTs) & 0x80) != 0);
}

}  // namespace isdnsim
