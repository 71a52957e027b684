// The DPNSS supplementary services: which element blocks each service
// loads from its script file, the flag that makes the call handlers apply
// it, and the loading of a script into the blocks.
#pragma once

#include "lc_state.h"

#include <cclib.h>

#include <cstdio>

struct DpnssService {
    int choice;  // the DPNSS menu's choice
    int blocks;  // blocks the script fills: 1 (the last data line) or 2
    int LineState::*flag;
    IE_BLK *(*buffer)(LineState &);
    int blank;  // blanks that clear the prompt rows
    const char *prompt;
    const char *ok;
    const char *failed;  // nullptr: a one-block script always loads
};

// The service of a menu choice, or nullptr for a choice that selects none.
const DpnssService *lc_dpnss_service(int choice);
// Makes svc the one service applied (its flag 1, the others 0); nullptr
// clears every flag.
void lc_dpnss_select(LineState &s, const DpnssService *svc);
// Reads one line of at most cap - 1 characters into buf without its line
// end; the rest of a longer line is skipped, never read as a line of its
// own. False at the end of the file.
bool lc_read_script_line(std::FILE *f, char *buf, int cap);
// Loads the script f into n blocks through set_msg. Two blocks are zeroed
// first and filled by the first two data lines; the single block takes
// every line, so the last data line wins. True when every block the
// service needs was filled (always for one block).
bool lc_dpnss_load(std::FILE *f, IE_BLK *blocks, int n);
// Loads the script f into svc's blocks in s. A script that fails leaves the
// blocks as they were, so a service already selected keeps what it sends.
bool lc_dpnss_load_service(LineState &s, const DpnssService &svc, std::FILE *f);
