// The trace menu and its commands: start a trace of the board's D channel
// into a file, stop it, and browse it (the decoder writes a listing beside
// the trace, then the editor opens that listing). One trace runs at a
// time; browsing waits until it is stopped.
#include "lc_commands.h"

#include "lc_child.h"
#include "lc_console.h"
#include "lc_menu.h"
#include "lc_state.h"

#include <ccbri.h>
#include <kvos.h>

#include <cstdio>

namespace {

constexpr int kTraceNameMax = 55;  // so that the name with ".res" fits 60 bytes

char trace_name[60];  // path of the trace file, kept after a failed start
int StartTraceFlag = 0;  // 1 while a trace started here runs
int menu_num = 0;  // the trace menu's choice

// Shows a refusal on row 23 and pauses; result 1.
int trace_error(const char *text) {
    lc_blank(23, 20, 80);
    mvwaddstr(w, 23, 20, text);
    wrefresh(w);
    kvrn_sleep_ms(1000);
    return 1;
}

// "Error in CALL, rc = RC" through trace_error.
int call_failed(const char *call, int rc) {
    char text[48];
    std::snprintf(text, sizeof text, "Error in %s, rc = %X", call, static_cast<unsigned>(rc));
    return trace_error(text);
}

int start_trace() {
    mvwaddstr(w, 15, 4, "Please enter the full path name and filename:\n");
    mvwaddstr(w, 16, 4, "Ex: /usr/opsuser/trace.log");
    wmove(w, 15, 50);
    wrefresh(w);
    getustr(trace_name, kTraceNameMax + 1);
    const int rc = cc_StartTrace(lc_state().tkidev, trace_name);
    if (rc != 0)
        return call_failed("StartTrace", rc);
    StartTraceFlag = 1;
    return 0;
}

int stop_trace() {
    const int rc = cc_StopTrace(lc_state().tkidev);
    if (rc != 0)
        return call_failed("StopTrace", rc);
    StartTraceFlag = 0;
    return 0;
}

int browse_trace() {
    if (StartTraceFlag)
        return trace_error("Error StopTrace First !!!");
    if (trace_name[0] == '\0')
        return trace_error("Error StartTrace First !!!");
    lc_clear_screen();
    wrefresh(w);
    char decoder[256];
    if (kvrn_path("/usr/kelvarin/bin/framelens", decoder, sizeof decoder) != nullptr)
        lc_run_child(decoder, {decoder, trace_name});
    const std::string listing = std::string(trace_name) + ".res";
    lc_run_child(lc_program_path("/usr/bin/vi"), {"/usr/bin/vi", listing});
    return 0;
}

}  // namespace

int trace_func(int n) {
    switch (n) {
    case 1: return start_trace();
    case 2: return stop_trace();
    case 3: return browse_trace();
    default: return 1;
    }
}

// An invalid choice is reported after the main menu is drawn again, so
// that it stays on the screen.
void trace_menu() {
    lc_clear_screen();
    mvwaddstr(w, 10, 4, "1. Start Trace");
    mvwaddstr(w, 11, 4, "2. Stop Trace");
    mvwaddstr(w, 12, 4, "3. Browse Trace");
    mvwaddstr(w, 14, 4, "Please enter choice: ");
    wrefresh(w);
    menu_num = get_key();
    if (menu_num >= 1 && menu_num <= 3)
        trace_func(menu_num);
    dspMainMenu();
    if (menu_num != kKeyEsc && (menu_num < 1 || menu_num > 3))
        mvwaddstr(w, 21, 20, "Invalid choice...\n");
}
