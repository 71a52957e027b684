// drvhalt: runs the stop scripts of the rows in use, last row first, then
// stops the generic driver.
#pragma once

// 0, or -1 on a configuration or driver error (after one message).
int drvhalt_main(int argc, char **argv);
