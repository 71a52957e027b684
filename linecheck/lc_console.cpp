// Key readers, status rows and the alarm strip of the console.
#include "lc_console.h"

#include "lc_exit.h"
#include "lc_state.h"

#include <cclib.h>
#include <kql.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

WINDOW *w = nullptr;

namespace {

char key_buf[50];
// Write position of the entry in progress. It lives outside entry_step because each step handles
// one key, and number and text entries share it, so two entries cannot be interleaved.
int val_ptr = 0;

constexpr int kEsc = 27;
constexpr int kBackspace = 8;
// With the terminating zero this makes 50 bytes, the size of key_buf and of the buffer get_num
// expects.
constexpr int kNumCap = 49;  // digits a number entry holds
constexpr size_t kStatusMax = 127;  // a formatted status line is cut there

bool plain_code(int c) {
    const auto sc = static_cast<signed char>(c);
    return c != ERR && sc >= 1;  // 1 to 127 as a signed character
}

void back_one(WINDOW *win) {
    // At position 0 nothing is erased, so backspace cannot eat into the prompt. Otherwise the
    // cursor steps left, a blank covers the character and the cursor steps left again.
    if (val_ptr > 0) {
        --val_ptr;
        waddstr(win, "\b \b");
    }
}

void blank_row(int row, int col, int n) { mvwprintw(w, row, col, "%*s", n, ""); }

void status_row(int row, const char *dir, int board, int channel, const char *text) {
    char line[kStatusMax + 1];
    // Board and channel pass through 16 bits unsigned, so -1 would show as 65535. Text that is too
    // long is cut by snprintf.
    std::snprintf(line, sizeof line, "%s(B%uC%u): %s", dir, static_cast<unsigned>(static_cast<uint16_t>(board)),
                  static_cast<unsigned>(static_cast<uint16_t>(channel)), text);
    // The row is blanked first so that the tail of a longer earlier message does not remain behind
    // a shorter one.
    blank_row(row, 0, 80);
    mvwaddstr(w, row, 0, line);
    wrefresh(w);
}

// One step of an entry into buf of cap bytes. A number takes digits only
// and knows F1 (ESC [ M or ESC O P, result 2); text drops the sequences.
int entry_step(char *buf, int cap, bool number) {
    // Half-delay mode makes this return ERR after a tenth of a second without a key. The step then
    // answers -1, which gives the calling loop its chance to poll events.
    const int c = wgetch(w);
    if (!plain_code(c))
        return -1;
    if (c == kEsc) {
        // A second read tells a lone ESC from an escape sequence: a timeout, or a character other
        // than '[' and 'O', counts as ESC and empties the entry.
        const int c2 = wgetch(w);
        if (c2 == '[' || c2 == 'O') {
            const int c3 = wgetch(w);
            return number && ((c2 == '[' && c3 == 'M') || (c2 == 'O' && c3 == 'P')) ? 2 : -1;
        }
        buf[0] = '\0';
        val_ptr = 0;
        return 0;
    }
    if (c == kBackspace) {
        back_one(w);
        return -1;
    }
    if (c == '\n' || c == '\r') {
        buf[val_ptr] = '\0';
        val_ptr = 0;
        return 1;
    }
    if (number && (c < '0' || c > '9'))
        return -1;
    // One byte is kept for the terminating zero; characters beyond that are neither stored nor
    // echoed, so the screen matches the buffer.
    if (val_ptr < cap - 1) {
        waddch(w, static_cast<chtype>(c));
        buf[val_ptr++] = static_cast<char>(c);
    }
    return -1;
}

}  // namespace

void lc_screen_start() {
    initscr();
    halfdelay(1);
    noecho();
    w = newwin(0, 0, 0, 0);
    if (w == nullptr)
        w = stdscr;
    lc_state().win_flag = 1;
}

void lc_clear_screen() {
    // Forces a full repaint at the next refresh, so the cleared screen appears only once the
    // caller calls wrefresh.
    clearok(w, TRUE);
    wmove(w, 0, 0);
    wclrtobot(w);
}

int get_num(char *buf) { return entry_step(buf, kNumCap + 1, true); }

int get_key() {
    int r;
    // Between key steps the loop checks for quitting and polls the event runtime with a zero
    // timeout, so calls go on being handled while the operator types.
    while ((r = get_num(key_buf)) == -1) {
        lc_check_quit();
        kq_waitevt(0);
    }
    lc_check_quit();
    if (r == 0)
        return kKeyEsc;
    if (r == 2)
        return kKeyF1;
    // The empty string leaves 0; "12" gives 1, then 1 * 10 + 2 = 12; anything larger stops at
    // 0x7FFFFFFF, which still fits the int returned.
    long v = 0;  // capped, so 49 digits cannot overflow
    for (const char *p = key_buf; *p; ++p)
        v = std::min(v * 10 + (*p - '0'), 0x7FFFFFFFL);
    return static_cast<int>(v);
}

int get_str(char *buf, int cap) { return entry_step(buf, cap, false); }

int getustr(char *buf, int cap) {
    int r;
    while ((r = get_str(buf, cap)) == -1) {
        lc_check_quit();
        kq_waitevt(0);
    }
    lc_check_quit();
    return r;
}

int get_sub_num(WINDOW *win) {
    const int c = wgetch(win);
    if (c != kEsc)
        return -1;
    // ESC [ A yields 'A', and ESC with nothing after it yields 0. A sequence whose last character
    // does not arrive in time yields -1, so get_sub_key keeps reading.
    const int c2 = wgetch(win);
    if (c2 == '[' || c2 == 'O') {
        const int c3 = wgetch(win);
        return plain_code(c3) ? c3 : -1;
    }
    return 0;
}

signed char get_sub_key(WINDOW *win) {
    int r;
    while ((r = get_sub_num(win)) == -1) {
        lc_check_quit();
        kq_waitevt(0);
    }
    return static_cast<signed char>(r);
}

// The plain pair puts TX on row 20 and RX on row 21; the pair ending in 0 swaps the rows. The two
// that write row 21 ignore the board argument and show the state's board.
void tx_message(const char *text, int board, int channel) { status_row(20, "TX", board, channel, text); }
void rx_message(const char *text, int, int channel) { status_row(21, "RX", lc_state().brd, channel, text); }
void tx_message0(const char *text, int, int channel) { status_row(21, "TX", lc_state().brd, channel, text); }
void rx_message0(const char *text, int board, int channel) { status_row(20, "RX", board, channel, text); }

void clr_message() {
    for (int row = 20; row <= 24; ++row)
        blank_row(row, 0, 80);
    wrefresh(w);
}

void error_msg(const char *text) {
    blank_row(23, 20, 53);
    mvwaddstr(w, 23, 20, text);
    wrefresh(w);
}

void dspAlarms() {
    const LineState &s = lc_state();
    mvwaddstr(w, 2, 41, "LOS  OOF  RAI  AIS  CRC  R/E  DCH");
    mvwprintw(w, 3, 42, "%d    %d    %d    %d    %d    %d", s.losflag, s.oofflag, s.raiflag, s.aisflag, s.ferrflag,
              s.redflag);
    // State 2 is drawn as 0 and other states as 1; a failed query shows "**" instead of a stale
    // digit.
    unsigned int state = 0;
    if (cc_GetDChanState(s.tkidev, &state) == 0)
        mvwprintw(w, 3, 72, "%X ", state == 2 ? 0u : 1u);
    else
        mvwaddstr(w, 3, 72, "**");
    wmove(w, 19, 23);
    wrefresh(w);
}

// At column 20 a request for 80 blanks is cut to 60, so the blanks do not wrap onto the next row.
void lc_blank(int row, int col, int n) { blank_row(row, col, n < 80 - col ? n : 80 - col); }
