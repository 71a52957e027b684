// The calling-number request menu: which kind of calling-number request the
// incoming-call handler makes.
#include "lc_console.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

namespace {

// Asks for the request type in ani_menu, which leaves the answer in menu_number4, and stores it in
// the line state in ani_switch, so the two must run in that order.
const char *const kRequestTypes[] = {"  1.  CPN (SID) preferred", "  2.  BN (ANI) preferred", "  3.  CPN (SID) only",
                                     "  4.  BN (ANI) only", "  ESC Exit"};

}  // namespace

void ani_menu() {
    menu_number4 =
        lc_ask_number({"MAIN MENU/Calling Party Number Menu", 7, 24, kRequestTypes, 13, 24, "Please enter choice: "});
}

void ani_switch() {
    // Escape keeps the earlier type silently.
    if (menu_number4 >= 1 && menu_number4 <= 4)
        lc_state().req_type = menu_number4;
    else if (menu_number4 != kKeyEsc)
        waddstr(w, "Invalid choice!!!");
    wrefresh(w);
}
