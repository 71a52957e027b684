// Start-up: arguments, devices, wiring, screen, then the command loop.
#include "lc_start.h"

#include "lc_args.h"
#include "lc_console.h"
#include "lc_devices.h"
#include "lc_exit.h"
#include "lc_menu.h"
#include "lc_params.h"
#include "lc_state.h"
#include "lc_wiring.h"

#include <kql.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A refused command line ends with status 1, so a script sees the failure.
[[noreturn]] void print_arg_err() {
    lc_print_usage(stdout);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

// Several steps depend on their order: the devices are opened before HandleCalls attaches handlers
// to them, and HandleCalls prints with printf, so it runs before lc_screen_start. RestartEnable
// reports in the window and has to follow it.
void lc_run(int argc, char **argv) {
    LineState &s = lc_state();
    if (!lc_parse_args(argc, argv, s))
        print_arg_err();
    std::strcpy(s.called_num, "5550104477");
    lc_install_signals();
    if (tkiOpen() != 0 || isdnOpen() != 0 || KQLInit() != 0) {
        std::printf("INITIALIZATION ERROR\n");
        cleanupRoutine(1);
    }
    // With tki_flag other than 0, bustype becomes 'P' whatever the command line chose, which also
    // rules out TDbusConnect below.
    if (s.tki_flag == 0)
        voxOpen();
    else
        s.bustype = 'P';
    if (s.bustype == 'S' || s.bustype == 's')
        TDbusConnect();
    for (int i = 0; i < kMakeCallDefaults; ++i)
        InitMakeCallBlk(&s.mkcall[i]);
    HandleCalls();
    s.cur_crn = 0;
    std::fflush(stdout);
    lc_screen_start();
    kq_waitevt(100);
    lc_check_quit();
    RestartEnable();
    if (s.bri_flag && !s.skip_dchan_cfg_flag)
        SetDChanCfgOptions();
    dspMainMenu();
    dspAlarms();
    for (;;) {
        get_user_command();
        // Handlers run only inside kq_waitevt, and a signal may arrive during either wait, hence a
        // quit test after each.
        lc_check_quit();
        kq_waitevt(100);
        lc_check_quit();
    }
}
