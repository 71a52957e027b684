// Board access over the port and memory driver: the shared-memory layer
// (segments, byte, word and block access, memory test and fill) and the
// message channel of the boards with a CCM port interface (byte handshake
// on an I/O port block, framed messages, boot-ROM commands and replies).
#pragma once

#include <cstdint>

#include "fp_board.h"

// ---- shared memory (physical addresses) ----
uint32_t SRAM_SegmentToPointer(uint16_t segment);
uint8_t SRAM_ReadOneByte(uint32_t address);
int SRAM_WriteOneByte(uint32_t address, uint8_t value);
int SRAM_WriteOneWord(uint32_t address, uint16_t value);
int SRAM_ReadMemory(void *buffer, uint32_t address, uint32_t count);
int SRAM_ReadWords(uint16_t *buffer, uint32_t address, uint32_t words);
int SRAM_WriteMemory(uint32_t address, const void *data, uint32_t count);
int SRAM_FillMemory(uint32_t address, uint8_t value, uint32_t count);
int SRAM_MemoryTest(uint16_t segment, uint8_t unused);
void SRAM_SetMemTestOffsets(uint16_t first, uint16_t second);
void ResetSramState();

// ---- CCM port interface ----
namespace ccm {
// Registers, as offsets from the board's port.
inline constexpr unsigned kStatus = 0, kControl = 1, kTaken = 2, kClearInt = 3, kAlarmLow = 4, kAlarmHigh = 6,
                          kReleaseReset = 6, kCommand = 7;
// Status bits and the kinds of the waiting byte.
inline constexpr unsigned kByteWaiting = 0x01, kInputFull = 0x02, kInReset = 0x08, kKindMask = 0x70;
inline constexpr unsigned kKindData = 0x00, kKindControl = 0x10, kKindAck = 0x20, kKindComTest = 0x70;
// Immediate commands.
inline constexpr uint8_t kCmdGetStatus = 0x40, kCmdGetDownloadInfo = 0xA0, kCmdStopDownload = 0x80, kCmdComTest = 0x20;
// Reply types.
inline constexpr uint8_t kReplyStatus = 2, kReplyMemory = 4, kReplyError = 9, kReplyDownloadInfo = 11;
// Reply bytes the channel keeps.
inline constexpr unsigned kReplyRoom = 98;
// Violation classes (the subcode of error 5) and the error codes.
inline constexpr uint16_t kAfterWrite = 1, kAfterRead = 2, kReadFormat = 3, kReadFraming = 4, kWrongPort = 5,
                          kBadStatus = 6;
inline constexpr uint16_t kErrTimeout = 4, kErrViolation = 5, kErrNoReset = 11, kErrDriver = 23;
// Board flags the channel sets.
inline constexpr uint32_t kFlagHexBoot = 0x4, kFlagChunking = 0x10000000, kFlagStatusValid = 0x200;
inline constexpr uint32_t kHexBootVersion = 0x11000200;
}  // namespace ccm

extern unsigned CCMAckPortOffset;
void SetClearCCMInterruptOnAck();
void ResetClearCCMInterruptOnAck();

// The reply of the last read_ccm_msg (kReplyRoom bytes at most).
const uint8_t *CcmReply();

int write_ccm(BoardRecord *board, unsigned offset, uint8_t value);
uint8_t read_ccm(BoardRecord *board, unsigned expected_kind);
int write_ccm_msg(BoardRecord *board, const uint8_t *message, unsigned length);
// The acknowledge of a written message: 0, or the board fails with it.
int take_write_ack(BoardRecord *board);
int write_ccm_str(BoardRecord *board, const uint8_t *data, unsigned length);
uint16_t read_ccm_msg(BoardRecord *board, uint8_t *buffer);
// read_ccm_msg into the shared reply buffer (CcmReply).
uint16_t read_ccm_reply(BoardRecord *board);

void ResetCCMDevice(BoardRecord *board);
void CCM_GetBoardStatus(BoardRecord *board);
void CCM_GetDownloadInfo(BoardRecord *board);
int CCM_StartDnldFirmware(BoardRecord *board);
void CCM_StopDnldFirmware(BoardRecord *board);
void CCM_Startboot(BoardRecord *board, uint32_t start);
int CCM_ClearInterruptLine(BoardRecord *board);
void CCM_XmitNetAlarm(BoardRecord *board);
uint8_t CCM_ReadOneByte(BoardRecord *board, uint32_t address);
unsigned CCM_ReadBytes(BoardRecord *board, uint8_t *buffer, uint32_t address, unsigned count);
unsigned CCM_ReadWords(BoardRecord *board, uint16_t *buffer, uint32_t address, unsigned words);
void CCM_WriteOneByte(BoardRecord *board, uint32_t address, uint8_t value);
void CCM_WriteOneWord(BoardRecord *board, uint32_t address, uint16_t value);
void CCM_WriteMemory(BoardRecord *board, uint32_t address, const uint8_t *data, uint32_t count);

// A segment:offset board address moved on by n bytes, the offset's carry
// going into the segment.
uint32_t CcmAdvanceAddress(uint32_t address, uint32_t n);
