// The exchanges with a started board: memory access by the board's access
// kind, the window selection before it, the boot loader's mailbox and its
// waits, the runtime firmware's message block, and the reset and start
// sequences per device type.
#pragma once

#include <cstdint>

#include "fp_board.h"

// Offsets in the boot loader's area (K) and in the control area (C).
namespace kindler {
inline constexpr uint32_t kControl = 0xEF, kBootDone = 0x1ED0, kCommand = 0x1F00, kReply = 0x1F10;
}
namespace ctl {
inline constexpr uint32_t kPosted = 0, kClearIrq = 1, kInterrupt = 2, kClearReset = 15, kSetReset = 16, kReplyFlag = 17,
                          kCommandFlag = 18;
inline constexpr uint8_t kKindlerFlag = 0xF0, kFirmwareFlag = 0xFF;
}  // namespace ctl

// Boot-loader reply types.
enum : uint16_t { kKmAckNak = 0, kKmWarning = 5, kKmStatus = 0xFF };

// The runtime message block at virtual board 0 + 0x1400.
namespace fwmsg {
inline constexpr uint32_t kBlock = 0x1400, kReplyHeader = 0x1408, kCommandData = 0x1410, kReplyData = 0x1440;
inline constexpr unsigned kClass = 0, kWord1 = 1, kByte3 = 3, kWord4 = 4, kCommand = 6, kCount = 7;
inline constexpr unsigned kReplyClass = 8, kReplyByte = 9, kReplyWord10 = 10, kReplyWord12 = 12, kReplyCommand = 14,
                          kReplyByte15 = 15, kData = 16, kReplyDataAt = 64;
inline constexpr unsigned kHeaderSize = 8, kDataSize = 48, kSize = 112;
}  // namespace fwmsg

// Memory access by access kind (shared memory or the CCM channel). An
// access that fails leaves the board failed; the reads then give 0 (the
// words or bytes read) and ReadBoardByte -1.
void memmov(BoardRecord *board, uint32_t address, const uint8_t *data, uint32_t count);
int memmovb(BoardRecord *board, uint32_t address, uint8_t value);
unsigned memread(BoardRecord *board, uint16_t *buffer, uint32_t address, unsigned words);
unsigned memread_str(BoardRecord *board, uint8_t *buffer, uint32_t address, unsigned count);
// One byte into *value: 0, or -1 when it could not be read (*value 0xFF
// on a shared-memory board).
int ReadBoardByte(BoardRecord *board, uint32_t address, uint8_t *value);
uint8_t memreadb(BoardRecord *board, uint32_t address);
void DisableOverlappingSRAM(BoardRecord *board);

// Boot-loader mailbox.
int WaitForBoardToBeReady(BoardRecord *board, int kind);
int SendMsgToKindler(BoardRecord *board, const uint8_t *command);
int SendCommandToKindler(BoardRecord *board, uint16_t command);
int ReadMsgFromKindler(BoardRecord *board, uint16_t *reply, int kind);
void AckMsgFromKindler(BoardRecord *board);
void WaitAckNak(BoardRecord *board);
void CheckForNonAckNakMessage(BoardRecord *board, const uint16_t *reply);

// Runtime firmware messages.
int SendMsgToFirmware(BoardRecord *board, uint8_t *message);
int GetMsgFromFirmware(BoardRecord *board, uint8_t *message);
int WriteSRAMMessage(BoardRecord *board, uint8_t *message);
void StartSramTkiFirmware(BoardRecord *board);
void SendXmitNetAlarm(BoardRecord *board);
void DumpFirmwareMsgs(BoardRecord *board);

// Reset and start.
int ResetSRAMDevice(BoardRecord *board);
void StartBoard(BoardRecord *board, uint32_t start);
int StopRuntimeFirmware(BoardRecord *board);
void ResetVirtualBoards(BoardRecord *board);
void DoSetReset(BoardRecord *board, int n);
int DoClearReset(BoardRecord *board, int n);
void UnlockKX8Dboard(BoardRecord *board);
void ResetMailboxState();

// Start-up checks of shared-memory boards.
int VerifyPortAddress(BoardRecord *board);
int GetAddressMap(BoardRecord *board);
void DumpAddressMap(BoardRecord *board);
int MapSharedRAM(BoardRecord *board);
void DisableSharedRAM(BoardRecord *board);
int CheckSharedRAM(BoardRecord *board);
int LocateAllBoards();
void ShowQlxAddressMessage(uint32_t segment);

// The overlap list.
void CreatePortList();
void HandleOverlap(BoardRecord *board);
void DisableFbamBoards();
void ResetOverlapState();
