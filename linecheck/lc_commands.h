// The commands of the main menu: trace start, stop and browse, and the
// script lines of the information-element, message and DPNSS files.
#pragma once

#include <cclib.h>

// Trace command n: 1 start, 2 stop, 3 browse; 0 when done, 1 when refused.
int trace_func(int n);
// The hexadecimal number at the start of text (leading '0', 'x', 'X' skipped).
unsigned atoh(const char *text);
// One line of an information-element file: a block appended to the current
// channel's pending elements.
void set_info(const char *line);
// One line of a message file: one message sent on the current call, or a pause.
void send_msg(const char *line);
// One line of a DPNSS element file into blk; 1 for a data line, 0 for a
// comment or empty line (blk untouched).
int set_msg(IE_BLK *blk, const char *line);
