// The current event and the shared screen steps of the handlers.
#include "lc_event.h"

#include "lc_console.h"
#include "lc_ie.h"
#include "lc_state.h"

#include <kql.h>
#include <kvos.h>

#include <cstdio>

Event current_event() {
    Event e;
    e.dev = kq_getevtdev();
    e.type = kq_getevttype();
    e.len = kq_getevtlen();
    e.data = kq_getevtdatap();
    // The length is settled before event_crn_of and has_record use it, so a negative length or a
    // null pointer reads as an event without data.
    if (e.len < 0 || !e.data)
        e.len = 0;
    const LineState &s = lc_state();
    e.line = findDevice(static_cast<int>(e.dev), s.isdndev, s.maxtki);
    e.crn = event_crn_of(e.data, e.len);
    return e;
}

bool has_record(const Event &e) { return e.data && e.len >= CC_EVTDATA_SZ; }

const char *cause_text(const Event &e) {
    char *msg = nullptr;
    // Data shorter than a whole record is not handed to cc_ResultValue; the text is then looked up
    // for code -1.
    const int code = has_record(e) ? cc_ResultValue(e.data) : -1;
    if (cc_ResultMsg(static_cast<int>(e.dev), code, &msg) != 0 || !msg)
        return "";
    return msg;
}

long last_error(int dev, const char **text) {
    const long code = ATDV_LASTERR(dev);
    char *msg = nullptr;
    // The fallback points at a string literal, so callers may print the text but must not write
    // through it.
    if (cc_ResultMsg(dev, static_cast<int>(code), &msg) != 0 || !msg)
        msg = const_cast<char *>("");
    *text = msg;
    return code;
}

const char *runtime_error() {
    const char *t = ATDV_ERRMSGP(0);
    return t ? t : "";
}

void prompt() {
    wmove(w, 19, 23);
    wrefresh(w);
}

void blank_at(int row, int col, int n) { mvwprintw(w, row, col, "%*s", n, ""); }

void row23_error(const char *fmt, ...) {
    // Blanking leaves the cursor behind the last blank, so it has to go back to column 0 before
    // the message is printed.
    blank_at(23, 0, 79);
    wmove(w, 23, 0);
    va_list ap;
    va_start(ap, fmt);
    vw_printw(w, fmt, ap);
    va_end(ap);
    wrefresh(w);
}

void print_here(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vw_printw(w, fmt, ap);
    va_end(ap);
}

void pause_seconds(int n) { kvrn_sleep_ms(1000L * n); }
