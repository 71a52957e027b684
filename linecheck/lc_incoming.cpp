// Incoming calls: the offered call and the calling-number result take the
// call's numbers and details, make its line the current channel, show it
// and answer it (a calling-number request postpones the answer).
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_event.h"
#include "lc_state.h"

#include <kql.h>
#include <vcxx.h>

namespace {

constexpr int kUuiInfo = 7, kCalledSubInfo = 5;  // cc_GetCallInfo items

struct IncomingSteps {
    int wait;  // seconds a failure stays on the screen
    bool ask_ani;  // a calling-number request may replace the read
    bool look_sub;  // the called-party subaddress is looked at
};

int take_call(const IncomingSteps &how) {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    LineState &s = lc_state();
    CRN &crn = s.CallRefNum[e.line];
    if (!has_record(e) || cc_GetCRN(&crn, e.data) != 0) {
        row23_error("\tGETCRN Error:  %s\n", cause_text(e));
        pause_seconds(how.wait);
    }
    int owner = 0;
    if (cc_CRN2LineDev(crn, &owner) != 0) {
        row23_error("\tCRN2LineDev Error:  %s\n", cause_text(e));
        pause_seconds(how.wait);
    } else if (owner == e.dev) {
        s.chan = e.line + 1;
    }
    if (how.ask_ani && s.ani_flag) {
        if (cc_ReqANI(crn, s.ani, s.req_type, EV_ASYNC) == 0)
            return 0;  // answered when the calling number arrives
        row23_error("\tREQANI Error:  %s\n", cause_text(e));
        s.ani[0] = '\0';
        pause_seconds(how.wait);
    } else if (cc_GetANI(crn, s.ani) != 0) {
        row23_error("\tGETANI Error:  %s\n", cause_text(e));
        s.ani[0] = '\0';
        pause_seconds(how.wait);
    }
    if (cc_GetDNIS(crn, s.dnis) != 0) {
        row23_error("\tGETDNIS Error:  %s\n", cause_text(e));
        s.dnis[0] = '\0';
        pause_seconds(how.wait);
    }
    if (cc_GetCallInfo(crn, kUuiInfo, s.uui_buf) == 0) {
        clr_message();
        rx_message("received User-User Info. ", s.brd, s.chan);
        prompt();
    }
    if (how.look_sub && cc_GetCallInfo(crn, kCalledSubInfo, s.called_sub_buf) == 0) {
        clr_message();
        rx_message("received CALLED PARTY SUB-ADDR. ", s.brd, s.chan);
        prompt();
    }
    clr_message();
    rx_message0("Call Incoming, ", s.brd, s.chan);
    print_here("ANI = %s, DNIS = %s\n", s.ani, s.dnis);
    wrefresh(w);
    blank_at(19, 23, 2);
    prompt();
    if (cc_AnswerCall(crn, 0, EV_ASYNC) != 0) {
        const char *t = ATDV_ERRMSGP(static_cast<int>(e.dev));
        row23_error("\tERROR in cc_AnswerCall:  %s\n", t ? t : "");
    }
    return 0;
}

}  // namespace

int offeredHdlr() { return take_call({1, true, true}); }

int reqaniHdlr() { return take_call({2, false, false}); }
