// The program-wide switches that the command line's option groups set and
// the download, board access and configuration code reads, and the time
// values of option -T with their texts and units. They sit beside the board
// records so that every part reads them from below, not from the flow.
#pragma once

#include <cstdint>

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

// ---- the time values of option -T ----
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

// Puts every switch and time value back to its value at load.
void ResetOptionSwitches();
