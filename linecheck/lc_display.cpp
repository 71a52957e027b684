// The display-information menu: the last incoming call's called-party
// subaddress and user-user information, and the B- and D-channel states.
#include "lc_console.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

#include <cclib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char *const kItems[] = {" 1.  Display Called Party Subaddress", " 2.  Display User-User Info.",
                              " 3.  Display B channel information", " 4.  Display D channel information", " ESC exit"};

constexpr int kSubaddressShown = 20;  // subaddress bytes shown
constexpr int kChansPerRow = 15;  // B channels on one pair of rows

void wait_return(int row, const char *prompt) {
    mvwaddstr(w, row, 19, prompt);
    wrefresh(w);
    char answer[80];
    getustr(answer, sizeof answer);
}

void show_subaddress() {
    const LineState &s = lc_state();
    char text[160];
    int n = std::snprintf(text, sizeof text, "Called Party Subaddress: ");
    for (int i = 0; i < kSubaddressShown; ++i)
        n += std::snprintf(text + n, sizeof text - n, "%d", static_cast<signed char>(s.called_sub_buf[i]));
    std::snprintf(text + n, sizeof text - n, "******");
    waddstr(w, text);
    wait_return(21, "Press RETURN key to return to main menu");
}

// Each line at most 79 characters. The text is read no further than the
// buffer, whether or not it holds a terminating zero.
void show_user_info() {
    const LineState &s = lc_state();
    char line[80];
    std::snprintf(line, sizeof line, "User-User Info. Length: %d", s.uui_buf[0]);
    mvwaddstr(w, 20, 20, line);
    std::snprintf(line, sizeof line, "User-User Info. Protocol Discriminator: %X", s.uui_buf[1]);
    mvwaddstr(w, 21, 20, line);
    const char *text = reinterpret_cast<const char *>(s.uui_buf + 2);
    const int len = static_cast<int>(strnlen(text, sizeof s.uui_buf - 2));
    std::snprintf(line, sizeof line, "User-User Info. Message: %.*s", len, text);
    mvwaddstr(w, 22, 20, line);
    wait_return(23, "Press RETURN key to return main menu");
}

// Channels first to last on rows row (numbers) and row + 1 (states); a
// state that cannot be read shows as "**".
void show_bchan_rows(int row, int first, int last) {
    const LineState &s = lc_state();
    mvwaddstr(w, row, 0, "CHAN:   ");
    for (int c = first; c <= last; ++c)
        wprintw(w, "  %2d", c);
    mvwaddstr(w, row + 1, 0, "STATUS: ");
    for (int c = first; c <= last; ++c) {
        unsigned int state = 0;
        if (cc_GetBChanState(s.isdndev[c - 1], &state) == 0)
            wprintw(w, "  %2X", state);
        else
            waddstr(w, "  **");
    }
}

void show_bchans() {
    const LineState &s = lc_state();
    lc_clear_screen();
    mvwprintw(w, 1, 0, "BOARD: %d", s.brd);
    show_bchan_rows(3, 1, std::min(kChansPerRow, s.maxtki));
    if (s.maxtki > kChansPerRow)
        show_bchan_rows(6, kChansPerRow + 1, s.maxtki);
    mvwaddstr(w, 20, 17, "IN Service=0, Maintenance=1, OUT Service=2");
    wait_return(21, "Press RETURN key to return to main menu");
}

void show_dchan() {
    const LineState &s = lc_state();
    mvwaddstr(w, 2, 71, "DCH");
    unsigned int state = 0;
    if (cc_GetDChanState(s.tkidev, &state) == 0)
        mvwprintw(w, 3, 72, " %X", state == 2 ? 0u : 1u);
    else
        mvwaddstr(w, 3, 72, "**");
    wrefresh(w);
}

}  // namespace

void display_information_menu() {
    menu_number5 =
        lc_ask_number({"MAIN MENU/Display Information Menu", 10, 20, kItems, 17, 20, "    Please enter choice: "});
}

void display_information_switch() {
    clr_message();
    wmove(w, 20, 20);
    switch (menu_number5) {
    case 1: show_subaddress(); break;
    case 2: show_user_info(); break;
    case 3: show_bchans(); break;
    case 4: show_dchan(); break;
    case kKeyEsc: break;
    default:
        mvwaddstr(w, 20, 20, "Invalid entry!!!  Please reenter choice.");
        wrefresh(w);
        break;
    }
}
