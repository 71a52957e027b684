// Information, facility and notify messages of a call: announced on the TX
// row, their bytes dumped on the error row.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_event.h"
#include "lc_ie.h"
#include "lc_state.h"

namespace {

constexpr int kUuiInfo = 7;

// Reads the event's information (the user-user block, else the raw
// elements) and dumps it.
int dump_message(const char *announcement, bool user_user) {
    const Event e = current_event();
    const LineState &s = lc_state();
    tx_message(announcement, s.brd, e.line + 1);
    char text[kDumpTextSize];
    if (user_user) {
        UUI_BLK u{};
        if (cc_GetCallInfo(e.crn, kUuiInfo, &u) != 0) {
            tx_message("GetCallInfo failure", s.brd, e.line + 1);
            return 0;
        }
        ie_dump(text, " IE: ", "%02X ", u.data, uui_info_count(u, kDumpBytesMax));
    } else {
        IE_BLK blk{};
        if (cc_GetCallInfo(e.crn, U_IES, &blk) != 0) {
            tx_message("GetCallInfo failure", s.brd, e.line + 1);
            return 0;
        }
        ie_dump(text, " IE: ", "%02X ", blk.data, ie_length(blk));
    }
    error_msg(text);
    return 0;
}

}  // namespace

int usrinfoHdlr() { return dump_message("USRInfo message received", true); }
int callinfoHdlr() { return dump_message("CallInfo message received", false); }
int facilityHdlr() { return dump_message("Facility message received", false); }
int facilityAHdlr() { return dump_message("FacilityACK message received", false); }
int facilityRHdlr() { return dump_message("FacilityREJ message received", false); }
int notifyHdlr() { return dump_message("Notyfy message received", false); }
