// The spine of firmpush: the phases of a run, the command line with its
// option groups, the start-up tests of all boards, the closing report and
// the board displays.
#pragma once

#include <cstdint>

#include "fp_board.h"

// ---- switches the options change ----
extern unsigned char OnlyDoConfigParsing;
extern unsigned char MemoryTestEnabled;
extern uint16_t AckNakWaitSecs;
extern uint32_t do_not_wait_for_reset;
extern unsigned char Automatic4chanDbDnld;
extern uint16_t SpareVariable;
extern unsigned char bInteractWithRuntimeFirmware;
extern unsigned char bSendMsgsToRuntimeFirmware;
extern unsigned char DumpDspMemory;
extern unsigned char PauseAfterDebugOutput;
extern unsigned char LeaveKindlerRunning;
extern unsigned char ReleaseFiveEnabled, IgnoreOtherCcmPorts, ChecksumTestEnabled, UseHexBoardNumbers, IRQFlag,
    SkipSpanSetReset, ForceATbus, ForceMCAbus, ForceByteParams, ForceWordParams, ResetActiveAfterStart,
    PrepareUnixConfigFiles, ForceOldVoiceParameterMsgs, DisableVersionNumberCheck;
extern unsigned char MicroChannelMachine;
extern char BootFileName[60];
extern char ExtensionFileName[60];
extern char DefaultNetworkParmFile[140];
extern char DefaultVoiceParmFile[140];

// The time values of option -T.
struct TimeValue {
    char letter;
    uint16_t *value;
    const char *text;
    const char *unit;
};
extern const TimeValue kTimeValues[];
extern uint16_t WaitBeforeReset, PollingLoopDelay, FirmwareOverloadPreventionDelay, KindlerWait, InterpassDelay,
    BriefPauseTime, DBMessageDelay, ParameterWait, LocateTime, BoardReadyWaitSecs, ResetWaitTime, BriBootWaitSecs,
    BriPingWait;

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
void ResetOptionSwitches();

// ---- displays ----
void DisplayDownloadSuccess(const BoardRecord *board);
void DisplayAssert(BoardRecord *board);
void DisplayBootCommandArea(const BoardRecord *board);
void DisplayStatusArea(const BoardRecord *board);
void DisplayWorkingIndication();
void DisplayBegunDownloading();
void DoMediumDelay(int seconds);
void DisplayKindlerError(const char *prefix, const uint16_t *error_block);
void DisplayFirmwareMsgFailure(const uint16_t *error_block);
void DisplayCCMMsgFailure(const uint16_t *error_block);
