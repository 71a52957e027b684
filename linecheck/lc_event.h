// What every event handler starts from: the current event with its line,
// call reference and error texts, and the screen steps the handlers share.
#pragma once

#include <cclib.h>

#include <cstdarg>

struct Event {
    long dev = 0;
    long type = 0;
    long len = 0;
    void *data = nullptr;
    int line = -1;  // index in isdndev, -1 when the device is not a line
    CRN crn = 0;  // the call reference the data carries, 0 when none
};

// The current event of the event runtime.
Event current_event();
// True when the data is a whole call-control event record.
bool has_record(const Event &e);
// The text of the event's error cause.
const char *cause_text(const Event &e);
// A device's last error code and its text.
long last_error(int dev, const char **text);
// The event runtime's own last error text.
const char *runtime_error();

// Cursor to the prompt (row 19, column 23) and refresh.
void prompt();
// Row 23 blanked (79 columns), the formatted message at its start, refresh.
void row23_error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Blanks n columns of row from col.
void blank_at(int row, int col, int n);
// The formatted text at the cursor.
void print_here(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The waits that keep a failure on the screen.
void pause_seconds(int n);
