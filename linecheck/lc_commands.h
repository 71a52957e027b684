// The commands of the main menu: the calling-number and maintenance
// requests, the script files of information elements and messages with
// their line syntax, the trace menu, the shell escape and the change of
// channel.
#pragma once

#include <cclib.h>

// Choice 2: asks whether incoming calls get a calling-number request.
void ani_request();
// Choice 3: the maintenance menu; sends the state typed to the line.
void maintenance_request();
// Choice 8: every line of an information-element file through set_info.
void info_file_command();
// Choice 9: every line of a message file through send_msg.
void message_file_command();
// Choice 10: the trace menu.
void trace_menu();
// Choice 12: runs the shell, then redraws the main menu.
void shell_escape();
// Choice 13: makes the line typed the current channel.
void change_channel();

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
