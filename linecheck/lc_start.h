// linecheck's start-up sequence up to the key loop.
#pragma once

// Runs the whole program from the command line; never returns.
[[noreturn]] void lc_run(int argc, char **argv);
