// Child programs of the console: the trace decoder, the editor and the
// shell, each run with an argument list (never through a shell command
// line) while the console waits, with the screen set up again after.
#pragma once

#include <string>
#include <vector>

// The program file to execute for path: path under KVRN_ROOT when an
// executable lies there, else path itself.
std::string lc_program_path(const char *path);
// Runs file with argv in a child that ends curses first; an execution that
// fails ends the child with status 0. Waits for it, then starts the screen
// again (curses, half-delay, no echo).
void lc_run_child(const std::string &file, const std::vector<std::string> &argv);
