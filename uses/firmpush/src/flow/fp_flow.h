// The spine of firmpush: the phases of a run, the command line with its
// option groups, the start-up tests of all boards and the closing report.
// Only the flow itself and the program's main include it; the parts below
// read the switches from fp_options.h and show boards through fp_display.h.
#pragma once

#include "fp_options.h"

// ---- phases ----
int FirmpushMain(int argc, char **argv);
void DetermineQuietStatus(int argc, char **argv);
void DisplayProgramName();
int CheckArguments(int argc, char **argv);
int SysInit();
int ConfigInit();
int ConfigOnlyInit();
int ConfigClose(int status);
int SysClose(int status);
int TestAllBoards();
int ReportStatus();
int AddPrivateInfoToCoffer();
// Puts every module of the program back to its state at load (one run per
// process normally; the fuzz target and tests run many).
void ResetFirmpushState();

// ---- option groups (0 done, 1 help shown or bad letter, -1 refused value) ----
int ProcessDebugOptions(const char *text);
int ProcessNewTimeValue(const char *text);
int ProcessTimeoutOptions(const char *text);
int ProcessKindlerOptions(const char *text);
int ProcessParmFileOption(char letter, const char *file);
int ProcessOtherOptions(const char *text);
int ProcessConfigOptions(const char *text);
