// The help viewer's key loop and scrolling.
#include "lc_help.h"

#include "lc_console.h"

namespace {

constexpr int kFirstRow = 1;
constexpr int kLastRow = 22;
constexpr int kPage = kLastRow - kFirstRow + 1;

void frame(WINDOW *sw) { box(sw, ACS_VLINE, ACS_HLINE); }

// Writes help lines from top on rows 1 to 22 while lines remain.
void fill(WINDOW *sw, int top) {
    for (int row = kFirstRow; row <= kLastRow && top + row - kFirstRow < kHelpLines; ++row)
        mvwaddstr(sw, row, 1, txtbuf[top + row - kFirstRow]);
}

void redraw(WINDOW *sw, int top) {
    wclear(sw);
    fill(sw, top);
    frame(sw);
}

// Scrolls the view by one line (dir -1 up, +1 down) and writes the line
// that comes in.
void scroll_one(WINDOW *sw, int dir, int line) {
    scrollok(sw, TRUE);
    wsetscrreg(sw, kFirstRow, kLastRow);
    wscrl(sw, dir);
    scrollok(sw, FALSE);
    const int row = dir < 0 ? kFirstRow : kLastRow;
    wmove(sw, row, 0);
    wclrtoeol(sw);
    mvwaddstr(sw, row, 1, txtbuf[line]);
    frame(sw);
}

}  // namespace

void disp_help() {
    mvwaddstr(w, 24, 32, "ESC to exit help");
    wrefresh(w);
    WINDOW *sw = subwin(w, 24, 80, 0, 0);
    if (sw == nullptr)
        return;
    redraw(sw, 0);
    int top = 0;  // help line shown on row 1
    int row = kFirstRow;
    for (;;) {
        wmove(sw, row, 1);
        wrefresh(sw);
        const signed char k = get_sub_key(sw);
        if (k == 0)
            break;
        switch (k) {
        case 'A':
            if (row > kFirstRow)
                --row;
            else if (top > 0)
                scroll_one(sw, -1, --top);
            break;
        case 'B':
            if (row < kLastRow)
                ++row;
            else if (top + row - kFirstRow < kHelpLines - 1)
                scroll_one(sw, 1, ++top + kPage - 1);
            break;
        case 'V':
        case 'I':
            top = top > kPage ? top - kPage : 0;
            redraw(sw, top);
            row = kFirstRow;
            break;
        case 'U':
        case 'G':
            top = top + kPage < kHelpLines ? top + kPage : top + row - kFirstRow;
            redraw(sw, top);
            row = kFirstRow;
            break;
        default: break;
        }
    }
    delwin(sw);
}
