// The program-wide switches that the command line sets, and the time values
// of option -T with their texts and units.
#include <cstring>

#include "fp_options.h"

// Holds plain globals that other code reads directly, with no accessor or lock between. Each
// starting value stands twice, in its definition and in ResetOptionSwitches, and the two must be
// changed together or a reset gives a different state from a fresh start. kTimeValues points at
// the time variables themselves, so a value stored through an entry is seen at once by code that
// uses the variable by name.
unsigned char OnlyDoConfigParsing = 0;
unsigned char MemoryTestEnabled = 0;
// The CCM byte channel does not use this; it waits by its own constant of 12 seconds.
uint16_t AckNakWaitSecs = 10;
uint32_t do_not_wait_for_reset = 0;
unsigned char Automatic4chanDbDnld = 1;
uint16_t SpareVariable = 0;
unsigned char bInteractWithRuntimeFirmware = 1;
unsigned char bSendMsgsToRuntimeFirmware = 1;
unsigned char DumpDspMemory = 0;
unsigned char PauseAfterDebugOutput = 0;
unsigned char LeaveKindlerRunning = 0;
// IgnoreOtherCcmPorts decides what read_ccm_msg does with a byte of an unknown kind: at 0 the
// board fails, otherwise the byte is dropped.
unsigned char ReleaseFiveEnabled = 1, IgnoreOtherCcmPorts = 0, ChecksumTestEnabled = 0, UseHexBoardNumbers = 0,
              IRQFlag = 1, SkipSpanSetReset = 0, ForceATbus = 0, ForceMCAbus = 0, ForceByteParams = 0,
              ForceWordParams = 0, ResetActiveAfterStart = 0, PrepareUnixConfigFiles = 1,
              ForceOldVoiceParameterMsgs = 0, DisableVersionNumberCheck = 0;
unsigned char MicroChannelMachine = 0;
// Writable arrays, not pointers, so a replacement name is limited to 59 characters and its
// terminator.
char BootFileName[60] = "kindler.bin";
char ExtensionFileName[60] = "kindler.fwl";
char DefaultNetworkParmFile[140] = "";
char DefaultVoiceParmFile[140] = "";

// The numbers are counts of the unit in kTimeValues, not one common unit: PollingLoopDelay 5 is
// 500 usecs, BriefPauseTime 500 is 50 ms.
uint16_t WaitBeforeReset = 3, PollingLoopDelay = 5, FirmwareOverloadPreventionDelay = 500, KindlerWait = 0,
         InterpassDelay = 0, BriefPauseTime = 500, DBMessageDelay = 0, ParameterWait = 20, LocateTime = 1,
         BoardReadyWaitSecs = 3, ResetWaitTime = 3, BriBootWaitSecs = 15, BriPingWait = 1000;

// The entry with letter 0 ends the table; the header declares it without a size, so a search
// elsewhere has to stop there.
const TimeValue kTimeValues[] = {
    {'a', &AckNakWaitSecs, "Timeout for acknowledge from board", "secs"},
    {'b', &WaitBeforeReset, "Wait Before Reset", "X 1 second"},
    {'d', &PollingLoopDelay, "Delay inserted into polling loops", "X 100 usecs"},
    {'f', &FirmwareOverloadPreventionDelay, "Delay between set-reset and clear-reset", "X 100 usecs"},
    {'g', &KindlerWait, "Wait following KINDLER.FWL download", "X 1 second"},
    {'i', &InterpassDelay, "Delay between download passes", "X 1 second"},
    {'l', &BriefPauseTime, "Brief pause to let board react", "X 100 usecs"},
    {'n', &DBMessageDelay, "Delay between 4 channel DB messages", "X 1 second"},
    {'p', &ParameterWait, "SRAM Parameter Wait", "X 1 second"},
    {'r', &LocateTime, "Locate sequence repeat time", "X 1 second"},
    {'s', &BoardReadyWaitSecs, "Timeout for board ready", "secs"},
    {'w', &ResetWaitTime, "Wait for board to come out of reset", "X 1 second"},
    {'y', &BriBootWaitSecs, "BRI Boot wait", "secs"},
    {'z', &BriPingWait, "BRI Ping wait", "X 1 second"},
    {0, nullptr, nullptr, nullptr},
};

void ResetOptionSwitches() {
    OnlyDoConfigParsing = MemoryTestEnabled = 0;
    AckNakWaitSecs = 10;
    do_not_wait_for_reset = 0;
    Automatic4chanDbDnld = 1;
    SpareVariable = 0;
    bInteractWithRuntimeFirmware = bSendMsgsToRuntimeFirmware = 1;
    DumpDspMemory = PauseAfterDebugOutput = LeaveKindlerRunning = 0;
    ReleaseFiveEnabled = IRQFlag = PrepareUnixConfigFiles = 1;
    IgnoreOtherCcmPorts = ChecksumTestEnabled = UseHexBoardNumbers = SkipSpanSetReset = ForceATbus = ForceMCAbus =
        ForceByteParams = ForceWordParams = ResetActiveAfterStart = ForceOldVoiceParameterMsgs =
            DisableVersionNumberCheck = 0;
    MicroChannelMachine = 0;
    std::strcpy(BootFileName, "kindler.bin");
    std::strcpy(ExtensionFileName, "kindler.fwl");
    // Clearing the first byte is enough to make both names empty strings; the bytes behind it
    // stay.
    DefaultNetworkParmFile[0] = DefaultVoiceParmFile[0] = '\0';
    WaitBeforeReset = 3;
    PollingLoopDelay = 5;
    FirmwareOverloadPreventionDelay = 500;
    KindlerWait = InterpassDelay = DBMessageDelay = 0;
    BriefPauseTime = 500;
    ParameterWait = 20;
    LocateTime = 1;
    BoardReadyWaitSecs = ResetWaitTime = 3;
    BriBootWaitSecs = 15;
    BriPingWait = 1000;
}
