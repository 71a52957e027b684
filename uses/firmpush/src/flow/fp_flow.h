// The spine of firmpush: the phases of a run, the command line with its
// option groups, the start-up tests of all boards and the closing report.
// Only the flow itself includes it; the program's callers (main, tests, fuzz
// targets, benchmark) drive the run through fp_run.h, and the parts below
// read the switches from fp_options.h and show boards through fp_display.h.
#pragma once

#include "fp_options.h"
#include "fp_run.h"

// ---- phases, besides those of the run's callers (fp_run.h) ----
void DisplayProgramName();
int SysInit();
int ConfigClose(int status);

// ---- option groups (0 done, 1 help shown or bad letter, -1 refused value) ----
int ProcessDebugOptions(const char *text);
int ProcessNewTimeValue(const char *text);
int ProcessTimeoutOptions(const char *text);
int ProcessParmFileOption(char letter, const char *file);
int ProcessOtherOptions(const char *text);
int ProcessConfigOptions(const char *text);
