// Handler wiring: the trunk board's alarm and D-channel handlers, the 26
// call-control handlers of every line, the play-complete handler of every
// voice channel, the catch-all handler, the arming of the lines, and the
// second restart handler once the window exists.
#include "lc_wiring.h"

#include "lc_board.h"
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_devices.h"
#include "lc_event.h"
#include "lc_state.h"

#include <kvos.h>
#include <tki.h>

#include <cstdio>

namespace {

// Connects the events of the board, the lines and the voice channels to their handlers, then arms
// the lines. HandleCalls goes through the groups in a fixed order and stops at the first failure,
// leaving the earlier registrations in place. The device handles and the counts maxtki and maxvox
// come from the shared LineState, so the devices must be open before it runs. RestartEnable is a
// separate, later step because it reports failures in the window.
constexpr long kVoicePlayDone = 0x81;  // a voice channel's play complete
constexpr long kAnyDevice = -1, kAnyEvent = -1;
constexpr unsigned kAlarmMode = 1;  // tk_setalrm's alarm handling
constexpr unsigned short kT1ErrorMask = 0x7EA;

// One row ties an event to its handler; isdnHandlersEnable applies every row to each line, so a
// new event needs just a row here and a new count in the assertion below.
struct LineHandler {
    long event;
    KQ_HANDLER fn;
    const char *name;  // the event's name in the failure message
};

// In registration order.
const LineHandler kLineHandlers[] = {
    {CCEV_OFFERED, kq_handler<offeredHdlr>, "OFFERED"},
    {CCEV_REQANI, kq_handler<reqaniHdlr>, "REQANI"},
    {CCEV_ACCEPT, kq_handler<acceptHdlr>, "ACCEPT"},
    {CCEV_ANSWERED, kq_handler<answeredHdlr>, "ANSWERED"},
    {CCEV_CONNECTED, kq_handler<connectedHdlr>, "CONNECTED"},
    {CCEV_PROCEEDING, kq_handler<proceedHdlr>, "PROCEED"},
    {CCEV_ALERTING, kq_handler<alertHdlr>, "ALERT"},
    {CCEV_DROPCALL, kq_handler<endcallHdlr>, "DROPCALL"},
    {CCEV_DISCONNECTED, kq_handler<discCallHdlr>, "DISC"},
    {CCEV_RESTART, kq_handler<restartHdlr0>, "RESTART"},
    {CCEV_SETCHANSTATE, kq_handler<setchanstatHdlr>, "SETCHANSTATE"},
    {CCEV_TASKFAIL, kq_handler<rejcallHdlr>, "REJECT"},
    {CCEV_USRINFO, kq_handler<usrinfoHdlr>, "CCEV_USRINFO"},
    {CCEV_CALLINFO, kq_handler<callinfoHdlr>, "CCEV_CALLINFO"},
    {CCEV_FACILITY, kq_handler<facilityHdlr>, "CCEV_FACILITY"},
    {CCEV_FACILITY_ACK, kq_handler<facilityAHdlr>, "CCEV_FACILITY_ACK"},
    {CCEV_FACILITY_REJ, kq_handler<facilityRHdlr>, "CCEV_FACILITY_REJ"},
    {CCEV_NOTIFY, kq_handler<notifyHdlr>, "CCEV_NOTIFY"},
    {CCEV_HOLDCALL, kq_handler<holdcallHdlr>, "CCEV_HOLDCALL"},
    {CCEV_HOLDACK, kq_handler<holdcallcmpHdlr>, "CCEV_HOLDCALLCMP"},
    {CCEV_HOLDREJ, kq_handler<holdcallrejHdlr>, "CCEV_HOLDCALLREJ"},
    {CCEV_RETRIEVECALL, kq_handler<retrievecallHdlr>, "CCEV_RETRIEVECALL"},
    {CCEV_RETRIEVEACK, kq_handler<retrievecallcmpHdlr>, "CCEV_RETRIEVECALLCMP"},
    {CCEV_RETRIEVEREJ, kq_handler<retrievecallrejHdlr>, "CCEV_RETRIEVECALLREJ"},
    {CCEV_TRANSFERACK, kq_handler<transferackHdlr>, "CCEV_TRANSFERACK"},
    {CCEV_TRANSIT, kq_handler<transitHdlr>, "CCEV_TRANSIT"},
};
// A row added or dropped by accident stops the build instead of changing what each line handles.
static_assert(sizeof kLineHandlers / sizeof kLineHandlers[0] == 26, "26 registrations per line");

// The trunk board's alarm and D-channel handlers; basic rate gets its board
// handlers with the D-channel configuration.
int tkiHandlersEnable() {
    const LineState &s = lc_state();
    // The pause comes before the basic-rate test, so both kinds of board wait the two seconds.
    kvrn_sleep_ms(2000);
    if (s.bri_flag)
        return 0;
    // Alarm handling is switched on before its handler is registered; if that is refused, neither
    // board handler is installed.
    if (tk_setalrm(s.tkidev, kAlarmMode) != 0) {
        std::printf("Error set alarm");
        return 1;
    }
    if (kq_enbhdlr(s.tkidev, kTrunkAlarmEvent, kq_handler<tkiAlarmHdlr>) != 0) {
        std::printf("\tError in enable tki event \n");
        return 1;
    }
    tk_setevtmsk(s.tkidev, TKG_T1ERREVT, kT1ErrorMask, TKA_SETMSK);
    if (kq_enbhdlr(s.tkidev, CCEV_D_CHAN_STATUS, kq_handler<dChanHdlr>) != 0) {
        std::printf("tkiEnable for D_CHAN_STATUS failed:  %s\n", runtime_error());
        return 1;
    }
    return 0;
}

int isdnHandlersEnable() {
    const LineState &s = lc_state();
    // Registers line by line, all 26 events of one line before the next: with maxtki 23 that makes
    // 598 calls. maxtki must not exceed kMaxLines, the size of isdndev.
    for (int i = 0; i < s.maxtki; ++i)
        for (const LineHandler &h : kLineHandlers)
            if (kq_enbhdlr(s.isdndev[i], h.event, h.fn) != 0) {
                std::printf("tkiEnable for %s failed:  %s\n", h.name, runtime_error());
                return 1;
            }
    return 0;
}

int voxHandlersEnable() {
    const LineState &s = lc_state();
    for (int i = 0; i < s.maxvox; ++i)
        if (kq_enbhdlr(s.voxdev[i], kVoicePlayDone, kq_handler<playHdlr>) != 0) {
            std::printf("voxEnable for PLAY failed: %s\n", runtime_error());
            return 1;
        }
    return 0;
}

}  // namespace

int HandleCalls() {
    if (tkiHandlersEnable() != 0 || isdnHandlersEnable() != 0)
        return 1;
    // lc_run opens voice channels only when tki_flag is 0, so in other cases voxdev has no handles
    // to register.
    if (lc_state().tki_flag == 0 && voxHandlersEnable() != 0)
        return 1;
    if (kq_enbhdlr(kAnyDevice, kAnyEvent, kq_handler<defaultHandler>) != 0)
        return 1;
    // Arming comes last, so that a call arriving on a line finds its handlers in place.
    return InitiateWaitCall();
}

void RestartEnable() {
    const LineState &s = lc_state();
    // restartHdlr0 is not removed here; this adds restartHdlr for the same event on each line.
    for (int i = 0; i < s.maxtki; ++i)
        if (kq_enbhdlr(s.isdndev[i], CCEV_RESTART, kq_handler<restartHdlr>) != 0) {
            print_here("tkiEnable for RESTART failed:  %s\n", runtime_error());
            wrefresh(w);
            return;
        }
}
