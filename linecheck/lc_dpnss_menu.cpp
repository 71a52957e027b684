// The DPNSS menu: loads a supplementary service's element blocks from a
// script file and selects the service the call handlers apply.
#include "lc_console.h"
#include "lc_dpnss.h"
#include "lc_param_screen.h"
#include "lc_params.h"
#include "lc_state.h"

#include <cstdio>

namespace {

const char *const kItems[] = {"    1.  set Intrusion(Outbound)", "    2.  set Local Diversion(Inbound)",
                              "    3.  set Remote Diversion(Inbound)", "    4.  set Virtual Call (Outbund)",
                              "    5.  set Virtual Call (Inbound)"};

constexpr int kNameCap = 52;  // a file name holds at most 51 characters

// Loads svc's script; true when the service may be applied.
bool load_service(LineState &s, const DpnssService &svc) {
    mvwaddstr(w, 17, 30, svc.prompt);
    mvwaddstr(w, 18, 30, "File name: ");
    wrefresh(w);
    char name[kNameCap];
    getustr(name, sizeof name);
    lc_blank(17, 30, svc.blank);
    lc_blank(18, 30, svc.blank);
    wrefresh(w);
    if (name[0] == '\0')
        return false;
    std::FILE *f = std::fopen(name, "r");
    if (f == nullptr) {
        char text[80];
        std::snprintf(text, sizeof text, "Can't open %s !!!!!", name);
        error_msg(text);
        return false;
    }
    const bool loaded = lc_dpnss_load_service(s, svc, f);
    std::fclose(f);
    if (!loaded && svc.failed != nullptr)
        error_msg(svc.failed);
    return loaded;
}

}  // namespace

void set_dpnss_menu() {
    mvwaddstr(w, 0, 0, "MAIN MENU/DPNSS Menu.");
    lc_draw_rows(5, 2, kItems);
    menu_number2 = lc_ask_service_choice();
}

void set_dpnss_menu_switch() {
    LineState &s = lc_state();
    const DpnssService *svc = lc_dpnss_service(menu_number2);
    if (svc == nullptr) {
        lc_dpnss_select(s, nullptr);
        return;
    }
    if (!load_service(s, *svc))
        return;
    lc_dpnss_select(s, svc);
    error_msg(svc->ok);
}
