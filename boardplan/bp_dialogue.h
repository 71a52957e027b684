// The interactive dialogue: command line, intro screen, the cycles of
// questions, the summary with its pager and leaving the program.
#pragma once

#include <cstdint>
#include <string>

#include "bp_records.h"

extern const char PromptOffset[];
extern const char *const *CurrentHelpMsg;

int chkargs(int argc, char **argv);
void PrintUsage();
void ShowInitialScreen();
void QueryUser();
void FillBoardRecords(const KindRow *kind);
int GetBoardCount(const KindRow *kind);
uint32_t GetValue(uint32_t id, int board, const KindRow *kind);
// Reads one answer line (at most 79 characters count); "?" shows the help
// and asks again, "q" leaves with status 1, end of input leaves with 1.
std::string chkstr(const std::string &prompt);
// Reads one character; end of input leaves with status 1.
int ReadKey();
void SetBoardRecordData();
bool VerifyConfiguration();
void PrintToScreenWithMore(const std::string &text);
void ResetPager();
void clearscrn();
[[noreturn]] void cfg_exit(int status);
int boardplan_main(int argc, char **argv);

// Parses a number answer ("%ld" or "%lx"): false when it holds no number.
// Values that do not fit 32 bits come back as they are, for the range check.
bool ParseNumber(const std::string &answer, bool hex, int64_t &value);
