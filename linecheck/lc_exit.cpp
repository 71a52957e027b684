// The exit path. The signal handler only records the request; the program
// ends from the key readers and the main loop, outside any library call.
#include "lc_exit.h"

#include "lc_state.h"

#include <cclib.h>
#include <vcxx.h>

#include <curses.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
void on_signal(int) { lc_quit_flag = 1; }
}  // namespace

void lc_install_signals() {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
        sigaction(sig, &sa, nullptr);
}

void lc_check_quit() {
    if (lc_quit_flag)
        cleanupRoutine();
}

void cleanupRoutine(int status) {
    LineState &s = lc_state();
    if (s.win_flag) {
        endwin();
        s.win_flag = 0;
    }
    std::printf("Closing all devices, quitting.\n");
    for (int i = 0; i < kMaxLines; ++i) {
        if (s.isdndev[i] > 0)
            cc_Close(s.isdndev[i]);
        s.isdndev[i] = 0;
        if (s.voxdev[i] > 0)
            vc_close(s.voxdev[i]);
        s.voxdev[i] = 0;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}
