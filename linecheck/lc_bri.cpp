// The basic-rate board: sending the D-channel configuration, registering
// the board handlers, and answering terminal (SPID) registrations.
#include "lc_board.h"
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_event.h"
#include "lc_ie.h"
#include "lc_state.h"
#include "lc_wiring.h"

#include <kql.h>

namespace {

// The acceptance sent to every registration.
constexpr unsigned char kAckAccept = 0, kUsid = 10, kTid = 6, kInterpreter = 1;

// One handler registration. The fail text serves as a printw format with runtime_error() as its
// single argument, so it must contain exactly one %s.
struct BoardHandler {
    long event;
    KQ_HANDLER fn;
    const char *fail;
};

const BoardHandler kBriHandlers[] = {
    {CCEV_D_CHAN_STATUS, kq_handler<dChanHdlr>, "tkiEnable for D_CHAN_STATUS failed:  %s\n"},
    {CCEV_TERM_REGISTER, kq_handler<termRegisterHdlr>, "tkiEnable for TERM_REGISTER failed:  %s\n"},
    {CCEV_RCVTERMREG_ACK, kq_handler<rcvTermRegAckHdlr>, "tkiEnable for TERM_REGISTER ACK failed:  %s\n"},
    {CCEV_RCVTERMREG_NACK, kq_handler<rcvTermRegNackHdlr>, "tkiEnable for TERM_REGISTER NACK failed:  %s\n"},
};

// A null name becomes an empty string, because the result is printed through %s.
const char *board_name() {
    const char *n = ATDV_NAMEP(lc_state().tkidev);
    return n ? n : "";
}

}  // namespace

// Returns 1 when the configuration is refused and 0 otherwise; a handler that cannot be registered
// is printed but does not change the result. The configuration is sent as it stands in the line
// state, so it must be filled in beforehand.
int InitDChanCfg() {
    LineState &s = lc_state();
    int rc = 0;
    if (cc_SetDChanCfg(s.tkidev, &s.dchan_cfg) == 0) {
        mvprintw(20, 10, "Set BRI D-Chan config for %s\n", board_name());
    } else {
        rc = 1;
        mvprintw(20, 10, "%s ERROR: cc_SetDChanCfg() - cc_CauseValue = %d\n", board_name(), cc_CauseValue(s.tkidev));
        mvprintw(21, 10, "Press anykey to continue...\n");
        refresh();
        // Holds the error on the screen until a key is pressed; the handlers are registered
        // afterwards all the same.
        s.anykey = getch();
    }
    refresh();
    // Every registration is tried, whatever the one before gave.
    for (const BoardHandler &h : kBriHandlers)
        if (kq_enbhdlr(s.tkidev, h.event, h.fn) != 0)
            printw(h.fail, runtime_error());
    refresh();
    return rc;
}

// Accepts each readable registration with the same fixed identifiers. A refused response is shown
// on the screen, and the handler still returns 0.
int termRegisterHdlr() {
    const Event e = current_event();
    TermRequest req;
    if (!read_term_request(e.data, e.len, &req))
        return 0;  // too short to name the terminal's data link
    const LineState &s = lc_state();
    mvwprintw(w, 20, 10, "SPID: %s", req.spid);
    wrefresh(w);
    rx_message("CCEV_TERM_REGISTER", s.brd, s.chan);
    // Zeroed first, so fields not set below go out as 0.
    TERM_BLK ack{};
    // The request's own sapi and ces are copied back, so that the answer names the data link that
    // asked.
    ack.data_link.sapi = req.sapi;
    ack.data_link.ces = req.ces;
    ack.ack_type = kAckAccept;
    ack.ack_info.uspid.usid = kUsid;
    ack.ack_info.uspid.tid = kTid;
    ack.ack_info.uspid.interpreter = kInterpreter;
    if (cc_TermRegisterResponse(s.tkidev, &ack) != 0)
        waddstr(w, "Term Reg Ack Error\n");
    wrefresh(w);
    return 0;
}

// The three bytes are printed in the order usid, tid, interpreter; data that read_term_ack refuses
// prints nothing.
int rcvTermRegAckHdlr() {
    const Event e = current_event();
    unsigned char id[3];
    if (!read_term_ack(e.data, e.len, id))
        return 0;
    const LineState &s = lc_state();
    print_here("Usid/tid/i => %x/%x/%x", id[0], id[1], id[2]);
    rx_message("CCEV_RCVTERMREG_ACK", s.brd, s.chan);
    wrefresh(w);
    return 0;
}

int rcvTermRegNackHdlr() {
    const Event e = current_event();
    unsigned char cause = 0;
    // The cause is shown only if it could be read, so the initial 0 never appears as a received
    // cause.
    if (!read_term_nack(e.data, e.len, &cause))
        return 0;
    const LineState &s = lc_state();
    print_here("cause => 0x%x", cause);
    rx_message("CCEV_RCVTERMREG_NACK", s.brd, s.chan);
    wrefresh(w);
    return 0;
}
