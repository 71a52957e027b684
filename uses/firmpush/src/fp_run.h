// The program's run as its callers drive it: main runs it whole, the tests,
// fuzz targets and benchmark run its phases one by one, many runs in one
// process. The rest of the flow (the other phases, the option groups) is
// fp_flow.h, for the flow itself.
#pragma once

// The whole run: the command line, the configuration, the boards tested,
// loaded and published; its status. SysClose ends it.
int FirmpushMain(int argc, char **argv);
int SysClose(int status);

// ---- phases, in their order ----
void DetermineQuietStatus(int argc, char **argv);
int CheckArguments(int argc, char **argv);
int ConfigInit();
int ConfigOnlyInit();
int TestAllBoards();
int ReportStatus();
int AddPrivateInfoToCoffer();

// The -G option group, the boot loader's debug switches (0 done, 1 help
// shown or bad letter, -1 refused value).
int ProcessKindlerOptions(const char *text);

// Puts every module of the program back to its state at load (one run per
// process normally; the fuzz target and tests run many).
void ResetFirmpushState();
