// The task tables of the passes, in their order, and the predicates of the
// boot, extension, runtime and reset passes.
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_product.h"

namespace {
// Lays out the download as eight null-ended tables. A row holds a label, a predicate choosing
// boards for a pass, and up to three functions: one given a board, DownloadFWLs, and a closing one
// that takes no board. The predicates defined here compare the board's pass number for a stage
// with the current pass and add debug, option and flag tests. The start predicate builds on the
// runtime one and the verify predicate on the start one, so a change to the lower reaches the
// upper.
constexpr uint32_t kPFlagNoRuntimeMsgs = 0x2000000;

const DnldTaskRow TrunkTasks[] = {
    {"Trunk series download", InTKI1xxPass, Tki1xx_PrepBoard, DownloadFWLs, nullptr},
    {"Trunk series start", InTKI1xxPass, Tki1xx_Start, nullptr, Tki1xx_Pause},
    {"Trunk series check", InTKI1xxPass, Tki1xx_Check, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const DnldTaskRow BriResetTasks[] = {
    {"Resetting Bri boards", InBriCheckPass, ResetBriBoard, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const DnldTaskRow BootTasks[] = {
    {"Opening KINDLER.BIN", InKindlerBinPass, nullptr, nullptr, InputBootFile},
    {"Loading boot firmware", InKindlerBinPass, PrepBoardForBootFirmware, DownloadFWLs, NameThoseBoardsTask},
    {"Configuring boot firmware", InBootCfgPass, nullptr, nullptr, IntermediateProcessingTask},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const DnldTaskRow ExtensionTasks[] = {
    {"Querying CSP channels", InKindlerFwlPass, QueryCSPChannels, nullptr, nullptr},
    {"Counting CSP channels", InKindlerFwlPass, CountCSPChannels, nullptr, nullptr},
    {"Opening KINDLER.FWL", InKindlerFwlPass, nullptr, nullptr, PrepareKindlerFWL},
    {"Loading boot fw extensions", InKindlerFwlPass, PrepBoardForKindlerFwl, DownloadFWLs, PauseAfterKindlerFwl},
    {"Determining boards' names", InKindlerFwlPass, AfterKindlerFwlDownload, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Both download rows prepare boards with the same function, so the predicate alone tells
// re-checking from booting; AfterBriPing uses the booting row's predicate.
const DnldTaskRow BriBootTasks[] = {
    {"Re-Checking Bri boards", InBriCheckResetPass, PrepBoardForBriPing, DownloadFWLs, nullptr},
    {"Booting Bri boards", InBriBootCommandPass, PrepBoardForBriPing, DownloadFWLs, nullptr},
    {"", InBriBootCommandPass, AfterBriPing, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// The order matters: SendStartMessageToKindler must precede init_sram, which reads the mark it
// wrote, and init_sram releases the reset before wait_init_sram waits for the board.
const DnldTaskRow RuntimeTasks[] = {
    {"Firmware download ", InRuntimeFwlPass, PrepBoardForRuntimeFwl, DownloadFWLs, nullptr},
    {"Parameter download", InRuntimeFwlPass, AfterRuntimeFwlDownload, nullptr, AfterParameterDownload},
    {"Starting firmware ", InStartFwlPass, SendStartMessageToKindler, nullptr, nullptr},
    {"", InStartFwlPass, GetKindlerReply, nullptr, PauseWhileFirmwareStarts},
    {"Firmware started  ", InVerifyFwlPass, init_sram, nullptr, nullptr},
    {"", InVerifyFwlPass, wait_init_sram, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const DnldTaskRow DaughterboardTasks[] = {
    {"4chan DB download", Active4ChanDb, PrepareFor4ChanDnld, DownloadFWLs, PauseForDbFwSanity},
    {"Link DB Firmware", Active4ChanDb, LinkDbFirmware, nullptr, PauseForDbFwSanity},
    {"ANI Dig. Ready Off", InAniMsgPass, SetAniOff, nullptr, PauseForDbFwSanity},
    {"Speakerphone Mode", InSpeakerphoneModePass, SendSpeakerphoneModeMsg, nullptr, PauseForDbFwSanity},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const DnldTaskRow ResetTasks[] = {
    {"", InResetFwlPass, StopRuntimeFirmwareTask, nullptr, EnableInfFileBoardDataTask},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

bool loader_or_bri(const BoardRecord *b) { return b->flags & (pflag::kBootLoader | pflag::kBasicRate); }
bool is_pass(uint32_t board_pass, int pass) { return board_pass == static_cast<uint32_t>(pass); }
}  // namespace

// A table's position is its index, from TrunkTasks at 0 to ResetTasks at 7, so moving one moves
// its stage.
const DnldTaskRow *const DnldTask[kNumTaskTables] = {TrunkTasks,   BriResetTasks, BootTasks,          ExtensionTasks,
                                                     BriBootTasks, RuntimeTasks,  DaughterboardTasks, ResetTasks};

int InKindlerBinPass(BoardRecord *b, int pass) {
    // The name is set at every call, also for a board the test then turns down, so merely asking
    // this predicate has a lasting effect.
    BootFwName = "KINDLER";
    return is_pass(b->boot_pass, pass) && (b->flags & pflag::kBootLoader);
}

int InBootCfgPass(BoardRecord *b, int pass) { return is_pass(b->boot_pass, pass) && loader_or_bri(b); }

int InKindlerFwlPass(BoardRecord *b, int pass) {
    return !DebugEnabled(DBIT(28)) && is_pass(b->extension_pass, pass) && (b->flags & pflag::kBootLoader);
}

int InRuntimeFwlPass(BoardRecord *b, int pass) {
    // With debug bit 28 on, no board enters the runtime download. InResetFwlPass requires the same
    // bit, so while it stays unchanged a board cannot satisfy both.
    return !DebugEnabled(DBIT(28)) && is_pass(b->runtime_pass, pass) && loader_or_bri(b);
}

int InStartFwlPass(BoardRecord *b, int pass) { return !LeaveKindlerRunning && InRuntimeFwlPass(b, pass); }

int InVerifyFwlPass(BoardRecord *b, int pass) {
    // A kVerify board enters on its runtime pass alone, even with debug bit 28 or
    // LeaveKindlerRunning set; other boards must satisfy InStartFwlPass, the condition for being
    // started.
    return ((b->flags & pflag::kVerify) && is_pass(b->runtime_pass, pass)) || InStartFwlPass(b, pass);
}

// Only boards whose download was skipped (-Gd) are held: a board that was
// just loaded and started keeps its runtime firmware running.
int InResetFwlPass(BoardRecord *b, int pass) {
    return DebugEnabled(DBIT(28)) && is_pass(b->runtime_pass, pass) && b->download_mode == kModeSharedMemory;
}

// Messages to a board's runtime firmware are allowed.
bool RuntimeMessagesAllowed(const BoardRecord *b) {
    // PFlagIsSet gives 0 for a board with no product, so the global switch alone decides for it.
    return bSendMsgsToRuntimeFirmware && !PFlagIsSet(b, kPFlagNoRuntimeMsgs);
}
