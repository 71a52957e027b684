// linecheck's exit path and its signal wiring.
#pragma once

// Ends curses when it runs, closes the lines and voice channels that were
// opened, flushes and ends the process with status (0 for the operator's
// end, 1 after a failed start). Runs in normal context only: signals
// merely set lc_quit_flag.
[[noreturn]] void cleanupRoutine(int status = 0);
// SIGHUP, SIGINT, SIGQUIT and SIGTERM set lc_quit_flag.
void lc_install_signals();
// Runs cleanupRoutine when a signal asked for the end.
void lc_check_quit();
