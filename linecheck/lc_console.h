// The console layer: key and line readers that poll the event runtime
// between keys, the TX, RX and error rows, and the alarm strip.
#pragma once

#include <curses.h>

extern WINDOW *w;  // the full-screen window every screen writes to

inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyF1 = -2;

// Starts curses: half-delay of a tenth of a second, no echo, window w.
void lc_screen_start();
// Clears w: full repaint, cursor to (0, 0), clear to the bottom.
void lc_clear_screen();

// One step of number entry into buf (50 bytes): -1 not finished, 1 Enter,
// 0 ESC (buffer emptied), 2 F1.
int get_num(char *buf);
// A finished number: its value (0 when empty), 27 for ESC, -2 for F1.
int get_key();
// One step of text entry into buf of cap bytes: -1, 1 Enter, 0 ESC.
int get_str(char *buf, int cap);
// A finished text entry: 1 (text in buf) or 0 (ESC, buf empty).
int getustr(char *buf, int cap);
// One step of the help viewer's reader: the final character of an escape
// sequence, 0 for ESC alone, -1 for anything else.
int get_sub_num(WINDOW *win);
// The next escape-sequence character, or 0 for ESC alone.
signed char get_sub_key(WINDOW *win);

void tx_message(const char *text, int board, int channel);
void rx_message(const char *text, int board, int channel);
void tx_message0(const char *text, int board, int channel);
void rx_message0(const char *text, int board, int channel);
void clr_message();
void error_msg(const char *text);
// Writes n blanks at (row, col), cut at the end of the row.
void lc_blank(int row, int col, int n);
// Draws the alarm strip and puts the cursor back at (19, 23).
void dspAlarms();
