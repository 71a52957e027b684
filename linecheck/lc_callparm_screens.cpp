// The call-parameter menu's presentation-screening screen, which sets the
// line's calling-number presentation through the call control, and its
// bearer screens: information transfer capability, user-information
// layer-1 protocol and user rate of the current channel's call block.
#include "lc_console.h"
#include "lc_param_rules.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

#include <cclib.h>

namespace {

// Works on two targets: the presentation screen sets the line device at once through the call
// control, while the bearer screens change fields of the current channel's call block and note the
// choice in the line state. The layer-1 and user-rate screens are split into a function that asks
// and one that stores, joined by a variable of this file, so each pair has to run in order. Both
// storing halves go through store_removable, where Escape means no change.
const char *const kPresentation[] = {"  0. Presentation allowed", "  1. Presentation restricted",
                                     "  2. Number not available due to interworking", "  3. Reserved"};
const char *const kScreening[] = {"  4. user provided, not restricted", "  5. user provided, verified & passed",
                                  "  6. user provided, verified & failed", "  7. network provided"};

// The labels show the numbers to type, so unrestricted digital information is 8 although it stands
// second.
const char *const kTransferCaps[] = {"     00. Speech",
                                     "     08. Unrestricted digital information",
                                     "     09. Restricted digital information",
                                     "     16. 3.1 kHz audio",
                                     "     17. 7 kHz audio",
                                     "     24. video"};
// Entry 16 is no protocol but the choice that removes the field, which is why this screen stores
// through store_removable.
const char *const kLayer1Protocols[] = {"     1. CCITT standardized rate adaption V.110/X.30",
                                        "     2. Recommendation G.711 u-law",
                                        "     4. Recommendation G.721 32kbit/s ADPCM & Recommendation I.460",
                                        "     7. Non-CCITT standardized rate adaption",
                                        "     12. 5 frame subrate data",
                                        "     13. 10 frame subrate data",
                                        "     14. 20 frame subrate data",
                                        "     15. enchaned 20 frame subrate data",
                                        "     16. remove layer 1 protocol field",
                                        "     ESC exit"};
// Here too 16 stands for removing the field, not for a rate.
const char *const kUserRates[] = {"3.   2.4 kbit/s Recommendation V.6 and X.1",
                                  "5.   4.8 kbit/s Recommendation V.6 and X.1",
                                  "8.   9.6 kbit/s Recommendation V.6 and X.1",
                                  "15.  56 kbit/s Recommendation V.6 and X.1",
                                  "16.  remove user rate field",
                                  "ESC  exit"};

const NumberScreen kTransferCapScreen = {"MAIN MENU/Set Call Parameter/Info. Transfer Capability Menu",
                                         10,
                                         6,
                                         kTransferCaps,
                                         17,
                                         6,
                                         "Please enter choice: "};
const NumberScreen kLayer1Screen = {"MAIN MENU/Set Call Parameter/User Info. Layer 1 Protocol Menu",
                                    10,
                                    6,
                                    kLayer1Protocols,
                                    21,
                                    6,
                                    "Please enter choice: "};
const NumberScreen kUserRateScreen = {
    "MAIN MENU/Set Call Parameter/User Rate Menu", 10, 6, kUserRates, 17, 6, "Please enter choice: "};

// The choices read by the layer-1 and user-rate screens for their switches.
int layer1_choice = 0;
// Separate from layer1_choice, so asking for one value does not overwrite the other's pending
// answer.
int rate_choice = 0;

// A removable bearer field: the screen's last choice, the block's field.
void store_removable(int choice, unsigned char *last, unsigned char *field) {
    // Tested before anything is written, so Escape leaves both the remembered choice and the
    // block's field alone.
    if (lc_is_esc(choice)) {
        mvwaddstr(w, 21, 0, "Exit to previous menu");
        wrefresh(w);
        return;
    }
    *last = lc_low8(choice);
    // The line state remembers the typed choice itself, for example 16 for a removal, while
    // lc_store_removable decides what the field becomes.
    lc_store_removable(field, choice);
}

}  // namespace

// Both lists belong to one question: a single number covers presentation or screening. The
// selected setting takes effect on the line device, not in the call block.
void presentation_indicator_menu() {
    LineState &s = lc_state();
    lc_clear_screen();
    mvwaddstr(w, 0, 0, "MAIN MENU/Set Call Parameter Menu/Presentation-Screening Indicator Menu");
    mvwaddstr(w, 5, 15, "Select Presentation Indicator");
    lc_draw_rows(6, 20, kPresentation);
    mvwaddstr(w, 10, 15, "Select Screening Indicator");
    lc_draw_rows(11, 20, kScreening);
    mvwaddstr(w, 16, 20, "Please enter choice: ");
    wrefresh(w);
    char text[80];
    // A result of 0 from getustr leaves the screen before anything has changed.
    if (getustr(text, sizeof text) == 0)
        return;
    const int choice = lc_presentation_choice(text);
    if (choice < 0)
        return;
    // Channels count from 1 and the array from 0, so channel 1 uses isdndev[0]. A channel of 0
    // would index before the array; lc_parse_args refuses it.
    const int line = s.isdndev[s.chan - 1];
    // Done as soon as the choice is valid, so the block's calling number stays cleared even if the
    // number prompt below is left.
    lc_current_block().origination_phone_number[0] = '\0';
    if (lc_presentation_asks_number(choice)) {
        mvwaddstr(w, 17, 20, "Please enter Calling Num:");
        wrefresh(w);
        char number[80];
        // Leaving the number prompt also skips cc_SetParm, so the presentation setting stays as it
        // was.
        if (getustr(number, sizeof number) == 0)
            return;
        // An empty number skips cc_SetCallingNum but still goes on to the parameter, and so does a
        // failed call, whose code is only printed.
        if (number[0] != '\0') {
            const int rc = cc_SetCallingNum(line, number);
            if (rc != 0)
                wprintw(w, "ERROR: cc_SetCallingNum, rc = %d", rc);
        }
    }
    // The menu number is not sent as it is: lc_presentation_parm turns it into a parameter and the
    // value to set it to.
    const ParmSetting p = lc_presentation_parm(choice);
    const int rc = cc_SetParm(line, p.parm, p.value);
    if (rc != 0)
        wprintw(w, "ERROR: cc_SetParm, rc = %d", rc);
    wrefresh(w);
}

void bearer_capability_ie_menu() {
    LineState &s = lc_state();
    const int choice = lc_ask_number(kTransferCapScreen);
    // The line state follows only when lc_store_value reports success, so a choice that was not
    // stored is not remembered either.
    if (lc_store_value(&lc_current_block().BC_xfer_cap, choice))
        s.info_transfer_cap_num = lc_low8(choice);
}

// Only asks; nothing is stored until user_info_layer1_proto_switch runs.
void user_info_layer1_proto() { layer1_choice = lc_ask_number(kLayer1Screen); }

// Uses the last answer to the layer-1 screen, which is 0 if that screen has not been shown yet.
void user_info_layer1_proto_switch() {
    store_removable(layer1_choice, &lc_state().usr_info_layer1_proto, &lc_current_block().usrinfo_layer1_protocol);
}

void user_rate() { rate_choice = lc_ask_number(kUserRateScreen); }

// Stores the answer from user_rate, following the same Escape and removal rules as the layer-1
// protocol.
void user_rate_switch() { store_removable(rate_choice, &lc_state().usr_rate, &lc_current_block().usr_rate); }
