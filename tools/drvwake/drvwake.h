// drvwake: starts the generic driver with the module table built from the
// master configuration file, then runs the start script of every row in use.
#pragma once

// 0, or -1 on a configuration or driver error (after one message).
int drvwake_main(int argc, char **argv);
