// The frame every parameter screen shares (see lc_param_screen.h).
#include "lc_param_screen.h"

#include "lc_console.h"
#include "lc_state.h"

// Does not refresh; the rows show at the caller's next wrefresh.
void lc_draw_rows(int row, int col, std::span<const char *const> items) {
    for (const char *item : items)
        mvwaddstr(w, row++, col, item);
}

int lc_ask_number(const NumberScreen &s) {
    lc_clear_screen();
    mvwaddstr(w, 0, 0, s.title);
    lc_draw_rows(s.row, s.col, s.items);
    mvwaddstr(w, s.prompt_row, s.prompt_col, s.prompt);
    wrefresh(w);
    return get_key();
}

void lc_clear_above_status() {
    // Makes the next wrefresh repaint the whole screen, not just the changed cells; nothing is
    // refreshed here.
    clearok(w, TRUE);
    for (int row = 0; row < 20; ++row) {
        wmove(w, row, 0);
        wclrtoeol(w);
    }
    wmove(w, 0, 0);
}

int lc_ask_service_choice() {
    mvwaddstr(w, 13, 2, "    ESC exit\n");
    // The prompt is written without a position of its own, so it relies on where lc_blank leaves
    // the cursor.
    lc_blank(16, 2, 37);
    waddstr(w, "       Please enter choice: ");
    wrefresh(w);
    return get_key();
}

// A reference, so edits land in the very block InitiateMakeCall sends. Fetch it again after a
// channel change.
MAKECALL_BLK &lc_current_block() {
    LineState &s = lc_state();
    return s.mkcall[s.chan - 1];
}
