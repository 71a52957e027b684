// The D-channel dialog of a basic-rate board: asks for the protocol, the
// switch side, the endpoints and the user-side TEI and initialization
// options, then sends the configuration to the board.
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_param_rules.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

namespace {

constexpr int kCol = 10;  // every line of the dialog starts here

const char *const kNote[] = {
    "The BRI D-Channel Configuration can be run only",
    "once per BRI station for every BRI firmware download",
    "Running the D-Channel Configuration multiple times",
    "will generate a library error and will not change the",
    "original D-Channel configuration set by the user",
    "The D-Channel Configuration can be reset and reconfigured",
    "by redownloading the BRI firmware through the Kelvarin service",
};
const char *const kProtocols[] = {"1.  5ESS", "2.  DMS100 (Unsupported)", "3.  NTT", "4.  NET3/CTR4",
                                  "5.  NI1",  "6.  NI2 (Unsupported)"};

// Writes prompt at (row, kCol) and reads the answer's low 8 bits.
unsigned char ask(int row, const char *prompt) {
    // The answer is narrowed to fit the one-byte configuration fields: an entry of 300 arrives as
    // 44, and Enter alone arrives as 0, which selects the choices marked as default for the TEI
    // type and initialization.
    mvwaddstr(w, row, kCol, prompt);
    wrefresh(w);
    return lc_low8(get_key());
}

void ask_protocol(DCHAN_CFG &cfg) {
    lc_clear_screen();
    mvwaddstr(w, 5, kCol, "BRI Protocol Options:");
    lc_draw_rows(6, kCol, kProtocols);
    mvwaddstr(w, 13, kCol, "Enter BRI protocol option (1 - 6): ");
    wrefresh(w);
    const int n = get_key();
    if (lc_protocol_invalid(n)) {
        mvwaddstr(w, 15, kCol, "***Invalid Option***");
        mvwaddstr(w, 16, kCol, "Please choose one of the protocols listed above. ");
    }
    // The menu number is translated before the support check, because lc_protocol_unsupported
    // judges the switch type and not the number typed.
    cfg.switch_type = lc_switch_type(n);
    if (lc_protocol_unsupported(cfg.switch_type)) {
        mvwaddstr(w, 15, kCol, "***Unsupported Protocol***");
        mvwaddstr(w, 16, kCol, "Please choose one of the protocols listed above ");
    }
    wrefresh(w);
}

void ask_user_side(DCHAN_CFG &cfg) {
    mvwaddstr(w, 9, kCol, "USER_SIDE Options...");
    mvwaddstr(w, 11, kCol, "Enter BRI TEI assignment type");
    mvwaddstr(w, 13, kCol, "0.  AUTO_TEI_TERMINAL  (default)");
    mvwaddstr(w, 14, kCol, "1.  FIXED_TEI_TERMINAL");
    cfg.user.tei_assignment = ask(15, "Option: ");
    // Asked whichever assignment type was chosen; Enter alone stores 0.
    cfg.user.fixed_tei_value = ask(17, "Enter the fixed tei value (range: 0 - 63): ");
    // The user-side questions take two screens, so the TEI answers are cleared away before the
    // initialization question is drawn.
    lc_clear_screen();
    mvwaddstr(w, 5, kCol, "**Applicable to Nth American Protocols only**");
    mvwaddstr(w, 6, kCol, "Enter terminal initialization type");
    // The answer goes into the North American part of the protocol-specific options. The question
    // does not depend on the protocol picked earlier; the heading tells the operator when it
    // matters.
    cfg.user.protocol_specific.no_am.auto_init_flag =
        ask(7, "0 = Auto Initialization (default), 1 = Non-Auto Initialization: ");
}

}  // namespace

void SetDChanCfgOptions() {
    // A reference into the shared state, not a local copy: the answers land where InitDChanCfg
    // takes the configuration from.
    DCHAN_CFG &cfg = lc_state().dchan_cfg;
    lc_clear_screen();
    mvwaddstr(w, 5, kCol, "**BRI Note**");
    lc_draw_rows(6, kCol, kNote);
    // Used only as a pause, so the answer is dropped.
    ask(15, "Press return to continue with the BRI D-Channel configuration ");
    // Defaults must go in before the first question, or they would overwrite the answers. Fields
    // the dialog does not ask about keep these values.
    lc_dchan_defaults(&cfg);
    ask_protocol(cfg);
    lc_clear_screen();
    cfg.switch_side = ask(5, "Enter BRI switch side (0 = USER_SIDE, 1 = NETWORK_SIDE): ");
    cfg.number_of_endpoints = ask(7, "Enter the number of endpoints (default = 1 terminal): ");
    // Side 0 is the user side, which Enter alone also gives. With another value the user fields
    // stay as lc_dchan_defaults left them.
    if (cfg.switch_side == 0)
        ask_user_side(cfg);
    // Must come last, since it sends the configuration as it stands at this moment.
    InitDChanCfg();
}
