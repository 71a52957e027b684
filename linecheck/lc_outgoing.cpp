// The call operations of the operator's commands: place a call on the
// current channel, drop the first call found, restart a line.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_devices.h"
#include "lc_event.h"
#include "lc_state.h"

#include <vcxx.h>

namespace {
constexpr int kMakeCallTimeout = 10;
constexpr int kNormalClearing = 16;
}  // namespace

int InitiateMakeCall() {
    LineState &s = lc_state();
    const int i = s.chan - 1;
    clr_message();
    // A nonzero call reference means the line is taken. This refusal returns 0 like a started
    // call; only a failing cc_MakeCall returns 1.
    if (s.CallRefNum[i] != 0) {
        mvwaddstr(w, 23, 0, "Timeslot not avaliable");
        wrefresh(w);
        return 0;
    }
    // The reference slot and the call block are passed from the line state, not from locals,
    // because the asynchronous call goes on after this function returns.
    if (cc_MakeCall(s.isdndev[i], &s.CallRefNum[i], s.called_num, &s.mkcall[i], kMakeCallTimeout, EV_ASYNC) != 0) {
        row23_error("ERROR: starting MakeCall:  %s\n", lc_line_error(s.isdndev[i]));
        return 1;
    }
    tx_message("send SETUP message to Network", s.brd, s.chan);
    return 0;
}

int InitDropCall() {
    const LineState &s = lc_state();
    // Takes the lowest line with a call, whichever channel is current, and stops there whether or
    // not the drop is accepted. The reference is not cleared here.
    for (int i = 0; i < s.maxtki; ++i) {
        if (s.CallRefNum[i] == 0)
            continue;
        if (cc_DropCall(s.CallRefNum[i], kNormalClearing, EV_ASYNC) != 0) {
            mvwaddstr(w, 23, 20, "\tcc_DropCall() Error ");
            wrefresh(w);
        } else {
            tx_message("send DISC message to FW", s.brd, s.chan);
        }
        prompt();
        return 0;
    }
    return 0;
}

int restart_channel(int n) {
    LineState &s = lc_state();
    if (n < 1 || n > s.maxtki)
        return 1;
    if (cc_Restart(s.isdndev[n - 1], EV_ASYNC) != 0) {
        mvwaddstr(w, 23, 0, "cc_Restart Error");
        wrefresh(w);
        return 1;
    }
    // Cleared only once the restart is accepted, which lets InitiateMakeCall use the line again; a
    // refused restart keeps the reference.
    s.CallRefNum[n - 1] = 0;
    tx_message("sent RESTART to NETWORK", s.brd, n);
    return 0;
}
