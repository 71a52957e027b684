// The main menu's screen, the command cycle and the dispatch of a choice.
#include "lc_menu.h"

#include "lc_calls.h"
#include "lc_commands.h"
#include "lc_console.h"
#include "lc_exit.h"
#include "lc_help.h"
#include "lc_params.h"
#include "lc_state.h"

#include <kvos.h>

namespace {

// Display text only: the number at the head of each row is matched by hand to an entry of
// kChoices, so a choice added or renumbered here must change there too.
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

char filename[20];  // the last file asked for by the play command

// Choice 7: plays a file on the current channel's voice channel.
void play_command() {
    // s.tki_flag rules the command out before a file name is asked for. On either path the result
    // stays up for one or two seconds, because the dspMainMenu call at the end clears the screen.
    LineState &s = lc_state();
    if (s.tki_flag) {
        lc_blank(24, 0, 80);
        mvwaddstr(w, 24, 0, "This function works with span cards only");
        wrefresh(w);
        kvrn_sleep_ms(2000);
    } else {
        lc_blank(22, 20, 80);
        mvwaddstr(w, 22, 20, "Please enter file name to play: ");
        wrefresh(w);
        getustr(filename, sizeof filename);
        // Channels count from 1 and voxdev from 0, so channel 3 plays on voxdev[2].
        const int rc = StartPlay(s.voxdev[s.chan - 1], filename);
        lc_blank(24, 0, 80);
        wmove(w, 24, 0);
        if (rc == -1) {
            wprintw(w, "Error in vc_play: (0x%2x)", rc);
            wrefresh(w);
            kvrn_sleep_ms(1000);
        } else {
            // StartPlay returns 0 once the asynchronous play is started, so the file is still open
            // and playing here; playHdlr closes it later.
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
    lc_blank(19, 35, 35);
    mvwaddstr(w, 19, 35, "Please enter channel to restart: ");
    wrefresh(w);
    const int n = get_key();
    lc_blank(19, 35, 35);
    // restart_channel makes the same range check but only returns 1 in silence, so the operator's
    // message has to come from here.
    if (n >= 1 && n <= s.maxtki)
        restart_channel(n);
    else
        mvwaddstr(w, 23, 20, "Invalid channel number");
}

// A service menu run until ESC: the menu draws itself and reads
// menu_number2, its switch carries the choice out.
void menu_loop(void (*menu)(), void (*carry_out)()) {
    // The menu runs before the first test, so a value left in menu_number2 by an earlier menu
    // cannot end the loop. Pass only menus that set menu_number2: one that stores its choice
    // elsewhere would never end it.
    menu();
    while (menu_number2 != kKeyEsc) {
        carry_out();
        menu();
    }
}

void call_parameters() {
    lc_clear_screen();
    menu_loop(set_call_parameter_menu, set_call_parameter_menu_switch);
    dspMainMenu();
}

void calling_number() {
    ani_request();
    dspMainMenu();
}

// One pass, not a loop: this menu leaves its choice in menu_number5, which menu_loop does not look
// at.
void display_information() {
    display_information_menu();
    display_information_switch();
    dspMainMenu();
}

void hold_retrieve() {
    lc_clear_screen();
    menu_loop(set_hold_retrieve_menu, set_hold_retrieve_menu_switch);
    lc_clear_screen();
    dspMainMenu();
}

void dpnss_services() {
    lc_clear_screen();
    menu_loop(set_dpnss_menu, set_dpnss_menu_switch);
    lc_clear_screen();
    dspMainMenu();
}

void help() {
    disp_help();
    dspMainMenu();
}

// Gives choice 0 an entry, so that menu_switch does not report it as an invalid number.
void nothing() {}
void quit() { cleanupRoutine(); }
// InitDropCall and InitiateMakeCall return int while the table holds void functions, hence these
// wrappers, which discard the result.
void drop_call() { InitDropCall(); }
void make_call() { InitiateMakeCall(); }

// The main menu's choices; each draws the main menu again where it should.
const struct {
    int choice;
    void (*action)();
} kChoices[] = {
    {kKeyF1, help},
    {0, nothing},
    {1, call_parameters},
    {2, calling_number},
    {3, maintenance_request},
    {4, display_information},
    {5, drop_call},
    {6, make_call},
    {7, play_command},
    {8, info_file_command},
    {9, message_file_command},
    {10, trace_menu},
    {11, restart_command},
    {12, shell_escape},
    {13, change_channel},
    {14, hold_retrieve},
    {15, dpnss_services},
    {kKeyEsc, quit},
};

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
    lc_blank(22, 20, 80);
    wmove(w, 22, 20);
    bool known = false;
    // A linear search in which the first match wins, so a second entry with the same number would
    // never run.
    for (const auto &c : kChoices) {
        if (c.choice == n) {
            c.action();
            known = true;
            break;
        }
    }
    if (!known)
        mvwaddstr(w, 23, 20, "Invalid Menu Number!!  Please pick a valid number...\n");
    // Runs after known and unknown choices alike, since an action that ends in dspMainMenu has
    // cleared the whole screen.
    dspAlarms();
}

void get_user_command() {
    const int n = get_key();
    menu_switch(n);
    // Column 23 is where the 23-character prompt ends; the blanks wipe the number typed. The
    // refresh below also brings out text that menu_switch wrote without one, such as the
    // invalid-number message.
    mvwaddstr(w, 19, 23, "        ");
    wmove(w, 19, 23);
    wrefresh(w);
}
