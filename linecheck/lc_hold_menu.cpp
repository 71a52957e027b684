// The hold/retrieve menu: holds or retrieves a call of the current channel
// and chooses how the network's hold and retrieve requests are answered.
#include "lc_console.h"
#include "lc_param_rules.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

#include <cclib.h>
#include <vcxx.h>  // EV_ASYNC

#include <cstdio>

namespace {

const char *const kItems[] = {
    "    1.  hold call\n",           "    2.  retrieve call\n",        "    3.  set holdcall ack\n",
    "    4.  set holdcall reject\n", "    5.  set retrievecall ack\n", "    6.  set retrievecall reject\n"};

// A message of the call control's answer to a request on crn.
void show(const char *fmt, CRN crn) {
    char text[80];
    std::snprintf(text, sizeof text, fmt, crn);
    error_msg(text);
}

// The failure message of a hold or retrieve that the call state refuses.
void refuse(const char *fmt, const CrnHold &h) {
    char text[80];
    std::snprintf(text, sizeof text, fmt, lc_state().chan, static_cast<int>(h.active_crn),
                  static_cast<int>(h.held_crn[0]), static_cast<int>(h.held_crn[1]));
    error_msg(text);
}

void hold_call(CrnHold &h) {
    if (!lc_hold_allowed(h)) {
        refuse("Call(%d) on hold failure %d %d %d", h);
        return;
    }
    if (cc_HoldCall(h.active_crn, EV_ASYNC) != 0) {
        show("cc_HoldCall(%X) == -1", h.active_crn);
        return;
    }
    h.pending |= kHoldPending;
    show("cc_HoldCall(%X) O.K.", h.active_crn);
}

// The held slot to retrieve: the one in use, or with both in use the one
// the operator picks; -1 when the operator picks neither.
int pick_held_slot(const CrnHold &h) {
    if (lc_held_count(h) == 1)
        return h.held_crn[0] != 0 ? 0 : 1;
    mvwprintw(w, 18, 10, "1. %X;  2. %X", h.held_crn[0], h.held_crn[1]);
    mvwaddstr(w, 19, 10, "Enter your select:");
    wrefresh(w);
    const int n = get_key();
    return n == 1 || n == 2 ? n - 1 : -1;
}

void retrieve_call(CrnHold &h) {
    if (!lc_retrieve_allowed(h)) {
        refuse("Call(%d) retrieve failure %d %d %d", h);
        return;
    }
    const int slot = pick_held_slot(h);
    if (slot < 0)
        return;
    const CRN crn = h.held_crn[slot];
    if (cc_RetrieveCall(crn, EV_ASYNC) != 0) {
        show("cc_RetrieveCall(%X) == -1", crn);
        return;
    }
    show("cc_RetrieveCall(%X) O.K.", crn);
    h.pending |= kRetrievePending;
}

}  // namespace

// The menu keeps the status rows: the answer to the last hold or retrieve
// (and the handlers' reports of the network's answer) stay in view.
void set_hold_retrieve_menu() {
    lc_clear_above_status();
    mvwaddstr(w, 0, 0, "MAIN MENU/Hold Retrieve Call Menu.");
    lc_draw_rows(6, 2, kItems);
    menu_number2 = lc_ask_service_choice();
}

void set_hold_retrieve_menu_switch() {
    LineState &s = lc_state();
    CrnHold &h = s.crnhold[s.chan - 1];
    switch (menu_number2) {
    case 1: hold_call(h); break;
    case 2: retrieve_call(h); break;
    case 3: s.hold_flag = 1; break;
    case 4: s.hold_flag = 0; break;
    case 5: s.retrieve_flag = 1; break;
    case 6: s.retrieve_flag = 0; break;
    default: break;
    }
}
