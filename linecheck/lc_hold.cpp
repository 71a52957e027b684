// Hold and retrieve: the network's requests, answered as the settings say,
// and the answers to our own requests, kept in the line's hold record; the
// transfer test's second call and the relay of its transit messages.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_devices.h"
#include "lc_event.h"
#include "lc_ie.h"
#include "lc_state.h"

#include <vcxx.h>

#include <cstdio>

namespace {

constexpr int kRejectCause = 16;
constexpr int kTransitMessage = 20;
constexpr unsigned char kTransitIe = 0x5D;  // the element a transit message is relayed for
constexpr int kTransferTimeout = 5;
char kTransferNumber[] = "5550188";

// fmt must hold exactly one %X form for the call reference. Line indexes count from 0 and the
// display from 1, hence the added 1.
void rx_crn(const char *fmt, const Event &e) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, e.crn);
    rx_message(text, lc_state().brd, e.line + 1);
}

void answer(bool ok, const char *good, const char *bad, int line) {
    tx_message(ok ? good : bad, lc_state().brd, line + 1);
}

// Transfer test: the held call's acknowledgement places the second call on
// the next line.
int second_call(int i) {
    LineState &s = lc_state();
    // Both ends of the transfer are recorded before the call is placed, and they stay recorded
    // when it fails; transitHdlr uses the pair to find the opposite line.
    s.trans_index[0] = i;
    s.trans_index[1] = i + 1;
    const int next = i + 1;
    const int dev = next < kMaxLines ? s.isdndev[next] : 0;
    // The range test comes first so that CallRefNum and mkcall are not indexed past their end when
    // the held call sits on the last line.
    if (next >= kMaxLines ||
        cc_MakeCall(dev, &s.CallRefNum[next], kTransferNumber, &s.mkcall[next], kTransferTimeout, EV_ASYNC) != 0) {
        char text[kDumpTextSize];
        std::snprintf(text, sizeof text, "ERROR:cc_MakeCall: %s", lc_line_error(dev));
        error_msg(text);
        return 1;
    }
    tx_message("send SETUP message to Network", s.brd, i + 2);
    return 0;
}

// Our own hold or retrieve request completes as the network's request event
// (the acknowledgement is the reply to the request): a line with the request
// outstanding and the call it named takes the event as the acknowledgement.
bool own_hold(const Event &e) {
    if (e.line < 0)
        return false;
    const CrnHold &h = lc_state().crnhold[e.line];
    // An active_crn of 0 means that no call is active, so an event without a call reference has to
    // be ruled out first; otherwise 0 would match 0 and pass for an acknowledgement.
    return (h.pending & kHoldPending) && e.crn != 0 && e.crn == h.active_crn;
}

bool own_retrieve(const Event &e) {
    if (e.line < 0)
        return false;
    const CrnHold &h = lc_state().crnhold[e.line];
    // Either held slot may be the one being retrieved. An empty slot holds 0, which is why a zero
    // reference is excluded here too.
    return (h.pending & kRetrievePending) && e.crn != 0 && (e.crn == h.held_crn[0] || e.crn == h.held_crn[1]);
}

// A refusal of our request: only its pending bit goes.
int rejected(uint32_t pending, const char *fmt) {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    // The active and held references stay untouched, so after a refusal the call remains in the
    // state it had before the request.
    lc_state().crnhold[e.line].pending &= ~pending;
    rx_crn(fmt, e);
    return 0;
}

// A hold or retrieve request of the network, acknowledged or rejected as
// the setting says.
struct PeerRequest {
    // Holds what differs between hold and retrieve, so that peer_request can serve both. accept
    // names the LineState setting that picks ack or rej, and shown must take the call reference as
    // its one %X argument.
    const char *shown;
    int LineState::*accept;
    int (*ack)(CRN);
    int (*rej)(CRN, int);
    const char *ack_ok, *ack_ng, *rej_ok, *rej_ng;
};

const PeerRequest kHoldRequest = {"HoldCall Request received CRN=%X ",
                                  &LineState::hold_flag,
                                  cc_HoldAck,
                                  cc_HoldRej,
                                  "cc_HoldAck O.K.",
                                  "cc_HoldAck N.G.",
                                  "cc_HoldRej O.K.",
                                  "cc_HoldRej N.G."};
const PeerRequest kRetrieveRequest = {"RetrieveCall Request received CRN=%X ",
                                      &LineState::retrieve_flag,
                                      cc_RetrieveAck,
                                      cc_RetrieveRej,
                                      "cc_RetrieveAck O.K.",
                                      "cc_RetrieveAck N.G.",
                                      "cc_RetrieveRej O.K.",
                                      "cc_RetrieveRej N.G."};

int peer_request(const Event &e, const PeerRequest &r) {
    rx_crn(r.shown, e);
    // The setting is read when the request arrives, so a change made in the menu applies from the
    // next request on.
    if (lc_state().*r.accept)
        answer(r.ack(e.crn) == 0, r.ack_ok, r.ack_ng, e.line);
    else
        answer(r.rej(e.crn, kRejectCause) == 0, r.rej_ok, r.rej_ng, e.line);
    return 0;
}

}  // namespace

int holdcallHdlr() {
    const Event e = current_event();
    // The completion handler fetches the current event again for itself, so it works the same
    // whether it is called from here or directly.
    return own_hold(e) ? holdcallcmpHdlr() : peer_request(e, kHoldRequest);
}

int retrievecallHdlr() {
    const Event e = current_event();
    return own_retrieve(e) ? retrievecallcmpHdlr() : peer_request(e, kRetrieveRequest);
}

int holdcallcmpHdlr() {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    LineState &s = lc_state();
    // The transfer test leaves before the hold record is touched; its acknowledgement serves only
    // to start the second call.
    if (s.transfer_flag)
        return second_call(e.line);
    CrnHold &h = s.crnhold[e.line];
    // chan counts from 1 and e.line from 0. An acknowledgement for another channel, or for a call
    // that is not the active one, is only reported and changes nothing.
    if (e.line == s.chan - 1 && e.crn == h.active_crn) {
        // The first slot is used when it is empty, otherwise the second. With active 0x12 and held
        // 0x34 and 0, the result is held 0x34 and 0x12 and active 0.
        h.held_crn[h.held_crn[0] == 0 ? 0 : 1] = e.crn;
        h.active_crn = 0;
        h.pending &= ~kHoldPending;
        rx_crn("HoldCallCmp Response received CRN=%X ", e);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "HoldCmp(%d)? CRN=%X/%X", s.chan, e.crn, h.active_crn);
        rx_message(text, s.brd, e.line + 1);
    }
    return 0;
}

int holdcallrejHdlr() { return rejected(kHoldPending, "HoldRej Response received CRN=%X "); }

int retrievecallcmpHdlr() {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    LineState &s = lc_state();
    CrnHold &h = s.crnhold[e.line];
    // A zero reference is turned away before the comparisons because it would match an empty slot.
    // With held 0x12 and 0x34, an event for 0x34 gives slot 1, after which 0x34 is active and 0x12
    // is still held.
    const int slot = e.crn == 0 ? -1 : e.crn == h.held_crn[0] ? 0 : e.crn == h.held_crn[1] ? 1 : -1;
    if (e.line == s.chan - 1 && slot >= 0) {
        h.active_crn = e.crn;
        h.held_crn[slot] = 0;
        h.pending &= ~kRetrievePending;
        rx_crn("RetrieveCallCmp Response received CRN=%X ", e);
    } else {
        char text[80];
        std::snprintf(text, sizeof text, "RetrieveCallCmp(%d) CRN=%X/%X/%X", s.chan, e.crn, h.held_crn[0],
                      h.held_crn[1]);
        rx_message(text, s.brd, e.line + 1);
    }
    return 0;
}

int retrievecallrejHdlr() { return rejected(kRetrievePending, "RetrieveCallRej Response received CRN=%X "); }

int transferackHdlr() {
    const Event e = current_event();
    LineState &s = lc_state();
    s.cur_crn = e.crn;
    ++s.transfer_cnt;
    char text[64];
    std::snprintf(text, sizeof text, "received TRANSFERACK message %d from NETWORK", s.transfer_cnt);
    rx_message(text, s.brd, e.line + 1);
    move(19, 23);
    refresh();
    return 0;
}

int transitHdlr() {
    const Event e = current_event();
    LineState &s = lc_state();
    // The event's call becomes the current one even when the transfer test is off; only the dump
    // and the relay depend on transfer_flag.
    s.cur_crn = e.crn;
    if (!s.transfer_flag)
        return 0;
    IE_BLK blk{};
    if (cc_GetCallInfo(e.crn, U_IES, &blk) != 0) {
        tx_message("GetCallInfo failure", s.brd, e.line + 1);
        return 0;
    }
    char text[kDumpTextSize];
    // The dump comes before the relay checks, so elements that are not passed on still show on the
    // screen. ie_length keeps the count within the block whatever its length field says.
    ie_dump(text, " IE: ", "%02X ", blk.data, ie_length(blk));
    error_msg(text);
    unsigned char ie[kIeBytesMax + 1];
    // The search only tells whether the element is present; its copy in ie is not used further,
    // and the whole block is what gets relayed. A result of 0, an empty element, counts as
    // present.
    if (retrieve_ie(&blk, kTransitIe, ie) < 0 || !ie_relayable(blk))
        return 0;
    // A message from the first line goes to the second, and one from any other device goes to the
    // first.
    const int other = e.dev == s.isdndev[s.trans_index[0]] ? s.trans_index[1] : s.trans_index[0];
    // second_call stores i + 1 even when that equals kMaxLines, so the index must be checked
    // before it selects a call reference.
    if (other < 0 || other >= kMaxLines)
        return 0;
    const bool sent = cc_SndMsg(s.CallRefNum[other], kTransitMessage, &blk) == 0;
    answer(sent, "cc_SndMsg_Transit O.K.", "cc_SndMsg_Transit N.G.", other);
    return 0;
}
