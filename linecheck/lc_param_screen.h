// The frame every parameter screen shares: a title at (0, 0), item rows at
// a fixed column, a prompt, and one number read with get_key.
#pragma once

#include <cclib.h>

#include "lc_console.h"  // lc_blank

#include <span>

struct NumberScreen {
    const char *title;
    int row, col;  // where the first item stands; one item a row
    std::span<const char *const> items;
    int prompt_row, prompt_col;
    const char *prompt;
};

// Writes items at col from row on, one a row.
void lc_draw_rows(int row, int col, std::span<const char *const> items);
// Clears the screen, draws s, refreshes and reads a number (get_key).
int lc_ask_number(const NumberScreen &s);
// The foot of the hold/retrieve and DPNSS menus: "ESC exit" at (13, 2), the
// prompt at (16, 2) after 37 blanks; refreshes and reads a number.
int lc_ask_service_choice();
// Clears the screen above the status rows (20 to 24), so that the message
// of the last choice stays in view while the menu is drawn again.
void lc_clear_above_status();
// The current channel's call block.
MAKECALL_BLK &lc_current_block();
