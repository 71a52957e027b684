// What drvwake, drvhalt and drvknob share beside the library: the master
// file's path, the master list read and checked against the driver's module
// count, and a row's start or stop script run. Every message begins with the
// program's name and goes to standard output.
#pragma once

#include "gnctl.h"

// The master configuration file under KVRN_ROOT (the path every message
// shows); null when the root makes it too long.
const char *drv_master_path();

// The master list, or null after "%s: invalid file: %s".
cf_mentry *drv_read_master(const char *pname, const char *mfile);

// The master list whose module rows match the driver's module count
// (command 7), with that count stored; null after the reader's message and
// "%s: invalid file: %s" or "%s: ERROR:%d %s: bad PM count.".
cf_mentry *drv_read_checked(const char *pname, const char *mfile, int *count);

// Runs /usr/kelvarin/cfg/.<file><suffix> when it may be executed, reporting
// an inaccessible script or one that ends with a status other than 0. The
// script is the argument of /bin/sh, started directly: nothing of its name
// reaches a shell command line.
void drv_run_script(const char *pname, const char *file, const char *suffix);
