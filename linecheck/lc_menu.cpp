// The main menu's screen, the command cycle and the dispatch of a choice.
#include "lc_menu.h"

#include "lc_calls.h"
#include "lc_console.h"
#include "lc_exit.h"
#include "lc_help.h"
#include "lc_state.h"

#include <kvos.h>

namespace {

const char *const kItems[] = {
    "1.  set call parameter\n",
    "2.  request calling party number(ANI)\n",
    "3.  send maintenance request\n",
    "4.  display information\n",
    "5.  drop call\n",
    "6.  make call\n",
    "7.  play\n",
    "8.  set info\n",
    "9.  send message\n",
    "10. start/stop/browse trace\n",
    "11. restart and waitcall\n",
    "12. shell to UNIX\n",
    "13. change current channel\n",
    "14. Hold/Retrieve Call\n",
    "15. dpnss supp service\n",
    "F1  help menu\n",
    "ESC exit\n",
};

constexpr int kFirstChoice = 1, kLastChoice = 15;

char filename[20];  // the last file asked for by the play command

void blank_row(int row, int col) { mvwprintw(w, row, col, "%*s", 80 - col, ""); }

// Choice 7: plays a file on the current channel's voice channel.
void play_command() {
    LineState &s = lc_state();
    if (s.tki_flag) {
        blank_row(24, 0);
        mvwaddstr(w, 24, 0, "This function works with span cards only");
        wrefresh(w);
        kvrn_sleep_ms(2000);
    } else {
        blank_row(22, 20);
        mvwaddstr(w, 22, 20, "Please enter file name to play: ");
        wrefresh(w);
        getustr(filename, sizeof filename);
        const int rc = StartPlay(s.voxdev[s.chan - 1], filename);
        blank_row(24, 0);
        wmove(w, 24, 0);
        if (rc == -1) {
            wprintw(w, "Error in vc_play: (0x%2x)", rc);
            wrefresh(w);
            kvrn_sleep_ms(1000);
        } else {
            waddstr(w, "Play initiated...");
            wrefresh(w);
            kvrn_sleep_ms(2000);
        }
    }
    dspMainMenu();
}

// Choice 11: restarts the line typed at the prompt.
void restart_command() {
    LineState &s = lc_state();
    mvwprintw(w, 19, 35, "%35s", "");
    mvwaddstr(w, 19, 35, "Please enter channel to restart: ");
    wrefresh(w);
    const int n = get_key();
    mvwprintw(w, 19, 35, "%35s", "");
    if (n >= 1 && n <= s.maxtki)
        restart_channel(n);
    else
        mvwaddstr(w, 23, 20, "Invalid channel number");
}

}  // namespace

void dspMainMenu() {
    lc_clear_screen();
    mvwaddstr(w, 1, 0, "MAIN MEMU                                Version 5.06");
    int row = 4;
    for (const char *item : kItems)
        mvwaddstr(w, row++, 0, item);
    mvwaddstr(w, 19, 0, "  Please enter choice: ");
    wrefresh(w);
}

void menu_switch(int n) {
    mvwprintw(w, 22, 20, "%*s", 80 - 20, "");
    wmove(w, 22, 20);
    if (n == kKeyF1) {
        disp_help();
        dspMainMenu();
    } else if (n == kKeyEsc) {
        cleanupRoutine();
    } else if (n == 5) {
        InitDropCall();
    } else if (n == 6) {
        InitiateMakeCall();
    } else if (n == 7) {
        play_command();
    } else if (n == 11) {
        restart_command();
    } else if (n != 0 && (n < kFirstChoice || n > kLastChoice)) {
        mvwaddstr(w, 23, 20, "Invalid Menu Number!!  Please pick a valid number...\n");
    }
    dspAlarms();
}

void get_user_command() {
    const int n = get_key();
    menu_switch(n);
    mvwaddstr(w, 19, 23, "        ");
    wmove(w, 19, 23);
    wrefresh(w);
}
