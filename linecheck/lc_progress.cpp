// The progress of a call: accept, alerting and proceeding shown as they
// come, and the connection of a call in either direction, with the message
// of a virtual call sent once after it.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_event.h"
#include "lc_ie.h"
#include "lc_state.h"

namespace {

constexpr int kNsiMessage = 18;  // the message type of a virtual call's elements

int progress(const char *text) {
    const Event e = current_event();
    rx_message(text, lc_state().brd, e.line + 1);
    prompt();
    return 0;
}

// Records the connected call; the line of the event, or -1.
int connected(const Event &e) {
    if (e.line < 0)
        return -1;
    LineState &s = lc_state();
    s.cur_crn = e.crn;
    if (s.crnhold[e.line].active_crn == 0)
        s.crnhold[e.line].active_crn = s.cur_crn;
    return e.line;
}

// Sends a virtual call's block once, whether the send works or not.
void send_virtual(int &flag, IE_BLK *blk, int line) {
    if (!flag)
        return;
    LineState &s = lc_state();
    const bool sent = ie_relayable(*blk) && cc_SndMsg(s.cur_crn, kNsiMessage, blk) == 0;
    const char *text = sent ? "cc_SndMsg_NSI O.K." : "cc_SndMsg_NSI N.G.";
    tx_message(text, s.brd, line + 1);
    flag = 0;
}

// A call up in either direction: recorded and shown, then the virtual
// call's block sent when one waits.
int connection(const char *text, bool on_channel, int &flag, IE_BLK *blk) {
    const Event e = current_event();
    const int i = connected(e);
    if (i < 0)
        return 0;
    rx_message(text, lc_state().brd, i + 1);
    if (on_channel)
        print_here(" on channel %d", i + 1);
    prompt();
    send_virtual(flag, blk, i);
    return 0;
}

}  // namespace

int acceptHdlr() { return progress("received ACCEPT message from NETWORK"); }
int alertHdlr() { return progress("received ALERTING message from NETWORK"); }
int proceedHdlr() { return progress("received PROC from FW"); }

int answeredHdlr() {
    LineState &s = lc_state();
    return connection("received CONNECT ACK message from NETWORK", false, s.Ivirtual_flag, &s.virtualI_iebuf[0]);
}

int connectedHdlr() {
    LineState &s = lc_state();
    return connection("received CONNECT message from NETWORK", true, s.Ovirtual_flag, &s.virtualO_iebuf[1]);
}
