// The smaller commands of the main menu: the calling-number request, the
// maintenance request, the shell escape and the change of channel.
#include "lc_commands.h"

#include "lc_child.h"
#include "lc_console.h"
#include "lc_menu.h"
#include "lc_params.h"
#include "lc_state.h"

#include <kvos.h>
#include <vcxx.h>

#include <cstring>

namespace {
int channel_state = 0;  // the maintenance menu's choice
}  // namespace

void ani_request() {
    LineState &s = lc_state();
    lc_blank(19, 35, 21);
    mvwaddstr(w, 19, 35, "get calling party number(ANI) (Y/N) ");
    wrefresh(w);
    char answer[264] = {};
    getustr(answer, sizeof answer);
    lc_blank(19, 35, 45);
    if (std::strcmp(answer, "y") == 0 || std::strcmp(answer, "Y") == 0) {
        s.ani_flag = 1;
        ani_menu();
        ani_switch();
    } else {
        s.ani_flag = 0;
    }
}

void maintenance_request() {
    LineState &s = lc_state();
    lc_clear_screen();
    mvwaddstr(w, 0, 0, "MAIN MENU/Maintenance Request Menu");
    mvwaddstr(w, 10, 20, " 0. IN SERVICE");
    mvwaddstr(w, 11, 20, " 1. MAINTENANCE");
    mvwaddstr(w, 12, 20, " 2. OUT OF SERVICE");
    mvwaddstr(w, 14, 20, "Please enter choice: ");
    wrefresh(w);
    channel_state = get_key();
    if (channel_state == kKeyEsc) {
        dspMainMenu();
        return;
    }
    lc_blank(0, 0, 80);
    for (int row : {10, 11, 12, 14})
        lc_blank(row, 20, 80);
    // The state goes unchecked to the call control, which judges it.
    const int rc = cc_SetChanState(s.isdndev[s.chan - 1], static_cast<unsigned>(channel_state), EV_ASYNC);
    if (rc != 0) {
        mvwprintw(w, 21, 20, "MaintReq error, rc = %X", static_cast<unsigned>(rc));
        wrefresh(w);
        kvrn_sleep_ms(1000);
    }
    dspMainMenu();
    tx_message("send Maintainance Service", s.brd, s.chan);
}

void shell_escape() {
    lc_clear_screen();
    wrefresh(w);
    lc_run_child(lc_program_path("/bin/sh"), {"/bin/sh"});
    dspMainMenu();
}

// The refusal is written after the main menu is drawn again, so that it
// stays on the screen.
void change_channel() {
    LineState &s = lc_state();
    mvwaddstr(w, 18, 35, "Change current channel to: ");
    wrefresh(w);
    const int n = get_key();
    const bool ok = n >= 1 && n <= s.maxtki;
    if (ok)
        s.chan = n;
    dspMainMenu();
    if (!ok)
        mvwaddstr(w, 23, 20, "Invalid channel number");
}
