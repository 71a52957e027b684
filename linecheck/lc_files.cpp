// The script-file commands of the main menu: an information-element file
// whose lines go to the current channel's pending elements, and a message
// file whose lines are sent on the current call. Lines are read 255
// characters at a time; a longer line is handled as several lines.
#include "lc_commands.h"

#include "lc_console.h"
#include "lc_state.h"

#include <kvos.h>

#include <cstdio>

namespace {

constexpr int kNameCap = 60;
constexpr int kLineCap = 256;

void blank_prompt() {
    lc_blank(17, 40, 39);
    lc_blank(18, 40, 39);
    wrefresh(w);
}

// Asks for a file at (17, 40) under title and gives each line to action.
void script_file(const char *title, bool blank_name_row, void (*action)(const char *)) {
    mvwaddstr(w, 17, 40, title);
    if (blank_name_row)
        lc_blank(18, 40, 40);
    mvwaddstr(w, 18, 40, "File name: ");
    wrefresh(w);
    char name[kNameCap] = {};
    getustr(name, sizeof name);
    if (name[0] == '\0') {
        blank_prompt();
        return;
    }
    std::FILE *f = std::fopen(name, "r");
    if (f == nullptr) {
        // On the error row: at the cursor the text would run on into the
        // main prompt's row.
        char text[kNameCap + 20];
        std::snprintf(text, sizeof text, "Can't open %s !!!!!", name);
        error_msg(text);
        kvrn_sleep_ms(2000);
        blank_prompt();
        return;
    }
    char line[kLineCap];
    while (std::fgets(line, sizeof line, f) != nullptr)
        action(line);
    std::fclose(f);
    blank_prompt();
}

}  // namespace

void info_file_command() { script_file("Enter Info file path\\filename.", false, set_info); }

void message_file_command() {
    if (lc_state().cur_crn == 0) {
        mvwaddstr(w, 17, 40, " Not in connected state !!!");
        wrefresh(w);
        kvrn_sleep_ms(1000);
        return;
    }
    script_file("Enter message file path\\filename.", true, send_msg);
}
