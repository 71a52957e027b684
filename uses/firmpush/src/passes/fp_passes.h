// The download pass engine: the task tables that say which boards take part
// in which task of every pass, the streaming of one file to many boards
// through shared file blocks, the boot, extension and runtime passes, and
// the tasks of the special boards (port-protocol trunk boards, basic-rate
// boards, four-channel daughterboards) with the time-slot program run after
// the passes.
#pragma once

#include <cstdint>

#include "fp_board.h"

using BoardList = BoardRecord **;  // ends with a null pointer
using PassPredicate = int (*)(BoardRecord *, int);
using BoardAction = int (*)(BoardRecord *);
using ListAction = int (*)(BoardList);
using AfterAction = int (*)();

struct DnldTaskRow {
    const char *name;
    PassPredicate predicate;  // null ends a table
    BoardAction board_action;
    ListAction list_action;
    AfterAction after_action;
};
extern const DnldTaskRow *const DnldTask[];
inline constexpr int kNumTaskTables = 8;

// Board flags the passes test and set.
namespace pflag {
inline constexpr uint32_t kPreload = 1u << 4, kBasicRate = 1u << 6, kBootLoader = 1u << 9, kBriReset = 1u << 20,
                          kBriCheckPending = 1u << 21, kDbAlways = 1u << 24, kDbForce = 1u << 25, kVerify = 1u << 27;
}

// Pass numbers.
inline constexpr int kPassTrunk = 0, kPassBoot = 1, kPassFirstRedownload = 6, kPassSecondRedownload = 7, kLastPass = 7;

int LoadBoards(int first_pass, int last_pass);
int LoadBoardsWith(int first_pass, int last_pass, const DnldTaskRow *const *tasks);
int MakeList(BoardList list, PassPredicate predicate, int pass);
void ProcessList(BoardList list, BoardAction action);
void DisplayNewPassName(int pass);
void DisplayCurrentPassName();
void DisplayBoardList(BoardList list, const char *name);
void AllocateBuffers(BoardList list);
int DownloadFWLs(BoardList list);
const char *PassNameOf(int pass);
// Set by an after action that ends the passes on a file problem: the
// error every board still to be loaded then gets.
void EndPassesWithError(uint16_t code);
void ResetPassEngine();
int CurrentPass();

// The boot firmware word of boot-loader messages ("KINDLER" or "BRIBOOT").
extern const char *BootFwName;
extern uint32_t BytesDownloaded, TotalFileSize;

// ---- predicates ----
int InKindlerBinPass(BoardRecord *b, int pass);
int InBootCfgPass(BoardRecord *b, int pass);
int InKindlerFwlPass(BoardRecord *b, int pass);
int InRuntimeFwlPass(BoardRecord *b, int pass);
int InStartFwlPass(BoardRecord *b, int pass);
int InVerifyFwlPass(BoardRecord *b, int pass);
int InResetFwlPass(BoardRecord *b, int pass);

// ---- boot file ----
int InputBootFile();
int PrepBoardForBootFirmware(BoardRecord *b);
int WriteKindlerBin(BoardRecord *b, const uint8_t *data, unsigned length);
int GetKindlerStartMsg(BoardRecord *b);
int NameThoseBoardsTask();
int IntermediateProcessingTask();
// Where the boot image starts and how many bytes of it are copied.
uint32_t KindlerStartAddress();
uint16_t KindlerImageSize();

// ---- extension pass ----
int QueryCSPChannels(BoardRecord *b);
int CountCSPChannels(BoardRecord *b);
int PrepareKindlerFWL();
// 1 when an extension file's version word may be loaded.
int KindlerFwlVersionOk(uint32_t version);
int PrepBoardForKindlerFwl(BoardRecord *b);
void PreloadSpanNetworkParms(BoardRecord *b);
int PauseAfterKindlerFwl();
int AfterKindlerFwlDownload(BoardRecord *b);
int SendDnldMessageToKindler(BoardRecord *b, const uint8_t *data, unsigned length);
int GetKindlerReply(BoardRecord *b);

// ---- runtime pass ----
int PrepBoardForRuntimeFwl(BoardRecord *b);
int AfterRuntimeFwlDownload(BoardRecord *b);
int AfterParameterDownload();
int SendStartMessageToKindler(BoardRecord *b);
int PauseWhileFirmwareStarts();
int init_sram(BoardRecord *b);
int wait_init_sram(BoardRecord *b);
void set_parm(BoardRecord *b);
int StopRuntimeFirmwareTask(BoardRecord *b);
// Messages to a board's runtime firmware are allowed (option -Ox and the
// product).
bool RuntimeMessagesAllowed(const BoardRecord *b);
// The trace bit of the current boot-loader exchange (64 pieces, 32 others).
void SetMessageTraceBit(unsigned bit);
int EnableInfFileBoardDataTask();

// ---- port-protocol trunk boards ----
int InTKI1xxPass(BoardRecord *b, int pass);
int Tki1xx_PrepBoard(BoardRecord *b);
int Tki1xx_Start(BoardRecord *b);
int Tki1xx_Pause();
int Tki1xx_Check(BoardRecord *b);
int Tki1xx_SendHexRecord(BoardRecord *b, const uint8_t *data, unsigned length);
int Tki1xx_HexRecordReply(BoardRecord *b);
// One Intel-HEX line as a port-protocol message: its length, 0 for a record
// that is not sent, or negative with *error set.
int str2hex(const char *line, uint8_t *message, const char **error);
void DownloadHexRecord(BoardRecord *b, const char *line);

// ---- basic-rate boards ----
int InBriCheckPass(BoardRecord *b, int pass);
int InBriCheckResetPass(BoardRecord *b, int pass);
int InBriBootCommandPass(BoardRecord *b, int pass);
int ResetBriBoard(BoardRecord *b);
int PrepBoardForBriPing(BoardRecord *b);
int AfterBriPing(BoardRecord *b);
int PingBriBoard(BoardRecord *b, const uint8_t *data, unsigned length);
int GetBriPingReply(BoardRecord *b);

// ---- four-channel daughterboards ----
int Active4ChanDb(BoardRecord *b, int pass);
int InAniMsgPass(BoardRecord *b, int pass);
int InSpeakerphoneModePass(BoardRecord *b, int pass);
int PrepareFor4ChanDnld(BoardRecord *b);
int LinkDbFirmware(BoardRecord *b);
int SetAniOff(BoardRecord *b);
int SendSpeakerphoneModeMsg(BoardRecord *b);
int PauseForDbFwSanity();
int ReadDBFileIntoBuffer(BoardRecord *b, FileBlock *block);
int DownloadDbFWLRecord(BoardRecord *b, const uint8_t *data, unsigned length);
int GetDbDnload(BoardRecord *b);
// The stored digit at code c (48 to 71) turned back into its hex digit.
uint8_t DbDigit(uint8_t c);

// ---- time slots ----
int update_scts(const long counts[6]);
int write_scts(long count, const char *tool_class, const char *option);

// Put each module's state back to its load state; ResetPassState does all
// of them, the FWL reader's and the diagnostics' included.
void ResetBootPass();
void ResetExtensionPass();
void ResetRuntimePass();
void ResetHexTrunk();
void ResetPassState();
