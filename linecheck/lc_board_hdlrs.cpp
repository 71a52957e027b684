// The trunk alarm, D-channel status and catch-all handlers.
#include "lc_board.h"

#include "lc_console.h"
#include "lc_event.h"
#include "lc_ie.h"
#include "lc_state.h"

#include <algorithm>
#include <cstring>

namespace {

// One alarm code: the flag it sets or clears (none: nullptr) and its text.
struct AlarmRow {
    int code;
    int LineState::*flag;
    int value;
    const char *text;
};

const AlarmRow kAlarms[] = {
    {0, &LineState::oofflag, 1, "Out of Frame error"},
    {1, &LineState::losflag, 1, "Loss of Synchronization"},
    {2, nullptr, 0, "Driver performance monitor Error"},
    {3, nullptr, 0, "Bipolar violation count saturation"},
    {4, nullptr, 0, "Error count saturation"},
    {5, &LineState::raiflag, 1, "YELLOW alarm condition"},
    {7, &LineState::ferrflag, 1, "Frame Bit Error"},
    {9, &LineState::aisflag, 1, "BLUE alarm condition"},
    {11, &LineState::redflag, 1, "RED alarm condition"},
    {16, &LineState::oofflag, 0, "Out of Frame error OKAY"},
    {17, &LineState::losflag, 0, "Loss of Synchronization OKAY"},
    {18, nullptr, 0, "Driver performance monitor OKAY"},
    {19, nullptr, 0, "Bipolar violation count saturation OKAY"},
    {20, nullptr, 0, "Error count saturation OKAY"},
    {21, &LineState::raiflag, 0, "YELLOW alarm condition OKAY"},
    {23, &LineState::ferrflag, 0, "Frame Bit Error OKAY"},
    {25, &LineState::aisflag, 0, "BLUE alarm condition OKAY"},
    {27, &LineState::redflag, 0, "RED alarm condition OKAY"},
};

const AlarmRow *alarm_row(int code) {
    for (const AlarmRow &r : kAlarms)
        if (r.code == code)
            return &r;
    return nullptr;
}

// The events the catch-all handler announces, and the information it dumps.
struct Announced {
    long type;
    const char *text;
    int info;  // 7 the user-user block, 16 the raw element block
};

const Announced kAnnounced[] = {
    {CCEV_CALLINFO, "CallInfo message received", U_IES},
    {CCEV_FACILITY_ACK, "FacilityACK message received", U_IES},
    {CCEV_FACILITY_REJ, "FacilityREJ message received", U_IES},
    {CCEV_USRINFO, "USRInfo message received", 7},
    {CCEV_FACILITY, "Facility message received", U_IES},
    {CCEV_NOTIFY, "Notyfy message received", U_IES},
};

constexpr int kShortDump = 22;  // bytes the catch-all handler dumps at most

// The catch-all dump of an announced event's information.
void announce(const Event &e, const Announced &a) {
    const LineState &s = lc_state();
    tx_message0(a.text, s.brd, e.line + 1);
    char text[kDumpTextSize];
    if (a.info == U_IES) {
        IE_BLK blk{};
        if (cc_GetCallInfo(e.crn, U_IES, &blk) != 0)
            std::strcpy(text, "GetCallInfo failure");
        else
            ie_dump(text, " IE:", " %02X", blk.data, std::min(ie_length(blk), kShortDump));
    } else {
        UUI_BLK u{};
        if (cc_GetCallInfo(e.crn, 7, &u) != 0) {
            std::strcpy(text, "GetCallInfo failure");
        } else {
            // The protocol discriminator, then the information bytes: n bytes
            // in all, n the smaller of the length byte and 22.
            unsigned char b[kShortDump];
            const int n = std::min(static_cast<int>(u.length), kShortDump);
            if (n > 0) {
                b[0] = u.protocol;
                std::memcpy(b + 1, u.data, static_cast<size_t>(n - 1));
            }
            ie_dump(text, " IE:", " %02X", b, n);
        }
    }
    tx_message(text, s.brd, e.line + 1);
    prompt();
}

}  // namespace

int tkiAlarmHdlr() {
    const Event e = current_event();
    const int code = alarm_code(e.data, e.len);
    if (code < 0)
        return 0;  // an alarm event without its code changes nothing
    LineState &s = lc_state();
    const AlarmRow *r = alarm_row(code);
    if (r && r->flag)
        s.*(r->flag) = r->value;
    blank_at(2, 0, 41);
    mvwaddstr(w, 2, 0, r ? r->text : "Unknown Alarm Condition");
    wrefresh(w);
    dspAlarms();
    return 0;
}

int dChanHdlr() {
    const LineState &s = lc_state();
    blank_at(23, 0, 79);
    char *text = nullptr;
    if (cc_ResultMsg(s.tkidev, cc_CauseValue(s.tkidev), &text) != 0 || !text)
        text = const_cast<char *>("");
    rx_message("CCEV_D_CHAN_STATUS: ", s.brd, s.chan);
    waddstr(w, text);
    wrefresh(w);
    dspAlarms();
    return 0;
}

int defaultHandler() {
    const Event e = current_event();
    for (const Announced &a : kAnnounced)
        if (a.type == e.type) {
            announce(e, a);
            return 0;
        }
    wmove(w, 23, 0);
    print_here("defaultHandler CH=%d  TP=%lX CRN=%X\n", e.line + 1, e.type, e.crn);
    wrefresh(w);
    prompt();
    return 0;
}
