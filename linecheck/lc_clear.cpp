// The end of a call and of a line's state: disconnection, clearing, task
// failure, restarts received, and the channel-state answer.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_devices.h"
#include "lc_event.h"
#include "lc_ie.h"
#include "lc_state.h"

#include <kql.h>
#include <vcxx.h>

namespace {

constexpr int kNormalClearing = 16;  // the cause of every drop
constexpr int kUuiInfo = 7;
constexpr int kDiscDump = 22;  // user-user bytes a disconnection shows

// The line's call is released: its numbers and reference go.
void forget_call(int i) {
    // The number buffers are not indexed by line, so a release on one line empties them for the
    // whole state, while the call reference is cleared for line i alone.
    LineState &s = lc_state();
    s.ani[0] = '\0';
    s.dnis[0] = '\0';
    s.CallRefNum[i] = 0;
}

// The end of the line's call: text on the RX row, the release (refused shows
// through failed), and the call forgotten.
int release_call(const char *text, void (*failed)(const Event &)) {
    // The line index counts from 0, so a negative one must return before it reaches the per-line
    // arrays; the screen rows show it plus 1, the numbering the operator types.
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    const LineState &s = lc_state();
    rx_message(text, s.brd, e.line + 1);
    // The stored reference is what gets released, so this has to come before forget_call sets it
    // to 0.
    if (cc_ReleaseCall(s.CallRefNum[e.line]) != 0)
        failed(e);
    else
        tx_message("send DEALLOC to FW", s.brd, e.line + 1);
    prompt();
    // The call is forgotten even when the release was refused, so the line's reference is 0 on
    // both paths.
    forget_call(e.line);
    return 0;
}

}  // namespace

int discCallHdlr() {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    const LineState &s = lc_state();
    UUI_BLK u{};
    // The block starts zeroed, and nothing is drawn when the query fails or the length is 0. This
    // runs before the drop, while the event's call reference is still in use.
    if (cc_GetCallInfo(e.crn, kUuiInfo, &u) == 0 && u.length != 0) {
        char text[kDumpTextSize];
        ie_dump(text, " IE: ", "%02X ", u.data, uui_info_count(u, kDiscDump));
        mvwaddstr(w, 23, 20, text);
    }
    // The drop is asynchronous, so success here means only that it was started. CallRefNum stays
    // set because release_call needs it later for cc_ReleaseCall.
    if (cc_DropCall(e.crn, kNormalClearing, EV_ASYNC) != 0) {
        const char *text = nullptr;
        const long code = last_error(s.isdndev[e.line], &text);
        mvwprintw(w, 23, 20, "\tcc_DropCall() Error: (%ld) %s\n", code, text);
        wrefresh(w);
    } else {
        tx_message("send DISC message to FW", s.brd, e.line + 1);
    }
    prompt();
    return 0;
}

int endcallHdlr() {
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // release_call takes. The error text comes from the event's own device, and a null text prints
    // as empty.
    return release_call("received CALL CLEARED", [](const Event &e) {
        const char *t = ATDV_ERRMSGP(static_cast<int>(e.dev));
        print_here("\tError:  %s\n", t ? t : "");
    });
}

int rejcallHdlr() {
    // This differs from endcallHdlr in its RX text and in how a refusal is reported: the error is
    // read from the line's device handle and comes with its code.
    return release_call("received CALL REJECT", [](const Event &e) {
        const char *text = nullptr;
        const long code = last_error(lc_state().isdndev[e.line], &text);
        mvwprintw(w, 23, 20, "\tError: (%ld) %s\n", code, text);
        wrefresh(w);
    });
}

// Clears the reference and nothing more; restartHdlr is the handler that also arms the line again
// and reports on the screen.
int restartHdlr0() {
    const Event e = current_event();
    if (e.line >= 0)
        lc_state().CallRefNum[e.line] = 0;
    return 0;
}

int restartHdlr() {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    LineState &s = lc_state();
    const int i = e.line;
    rx_message("received RESTART", s.brd, i + 1);
    // Cleared before the line is armed, because cc_WaitCall gets the address of this same slot;
    // clearing it afterwards could wipe a reference stored there.
    s.CallRefNum[i] = 0;
    if (cc_WaitCall(s.isdndev[i], &s.CallRefNum[i], s.wtcall[i], -1, EV_ASYNC) != 0) {
        blank_at(23, 0, 79);
        mvwprintw(w, 23, 0, "ERROR: starting WaitCall:  %s\n", lc_line_error(s.isdndev[i]));
        wrefresh(w);
        return 1;
    }
    mvwaddstr(w, 22, 0, "cc_WaitCall O.K.....");
    blank_at(19, 23, 37);
    prompt();
    return 0;
}

int setchanstatHdlr() {
    const Event e = current_event();
    if (e.line < 0)
        return 0;
    const LineState &s = lc_state();
    char *text = nullptr;
    const int dev = s.isdndev[e.line];
    // The text is printed with %s below, so a failed lookup or a null result is replaced by an
    // empty string.
    if (cc_ResultMsg(dev, cc_CauseValue(dev), &text) != 0 || !text)
        text = const_cast<char *>("");
    rx_message("CCEV_SETCHANSTATE: ", s.brd, e.line + 1);
    print_here("%s on chan %d", text, s.chan);
    wrefresh(w);
    blank_at(19, 23, 2);
    prompt();
    return 0;
}
