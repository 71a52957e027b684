// What firmpush publishes after the boards are loaded: the board-id file
// that keeps each id-display board's id from run to run, the "Board" records
// of the shared store for the board-monitoring tool, and the device-map unit
// of every physical board. The calls the program flow makes are declared in
// fp_seams.h; this header adds the ones the driver files and tests use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fp_board.h"
#include "fp_store_record.h"

// ---- board-id file ----
namespace bentry {
inline constexpr unsigned kEntries = 128, kEntrySize = 16, kFileSize = kEntries * kEntrySize;
inline constexpr unsigned kPresence = 0, kBus = 2, kSlot = 4, kSerial = 6, kSerialSize = 10;
inline constexpr uint16_t kNone = 0xFFFF;
inline constexpr char kFileName[] = ".bentry.cfg";
}  // namespace bentry

// second_flags bit: the board needs a new board id.
inline constexpr uint16_t kSecondNeedsId = 0x4000;
// Product flag of the boards with an id display.
inline constexpr uint32_t kPFlagIdDisplay = 0x10000000;

struct BoardFileEntry {
    uint16_t presence;
    uint16_t bus;
    uint16_t slot;
    char serial[bentry::kSerialSize];
};
// Forgets the entries and uses of ids (a new run).
void ResetBoardFileState();
// The entry of id (below 128), or null.
BoardFileEntry *BoardFileEntryOf(unsigned id);
void SetIdUse(unsigned id, int use);
void SetBrdPresence(unsigned id, uint16_t value);
bool IsPresent(unsigned id);
bool IsIdAvailable(unsigned id);
// The file as written: entry bytes of every id.
void EncodeBoardFile(uint8_t out[bentry::kFileSize]);
// Takes the entries of a whole file; every serial number is terminated.
void DecodeBoardFile(const uint8_t in[bentry::kFileSize]);

// ---- store records (layout in fp_store_record.h) ----

// The record of slot (0 to 99), filled by CopyBoardReport2BoardConfigInfo.
uint8_t *BoardConfigRecord(int slot);
// The store instance id of slot after CreateStorageInstances, 0 when none.
uint32_t BoardInstanceId(int slot);
// The board's device ranges ("v5,v7,l0,l0") into dest when they fit room
// characters; answers dest, or null with dest unchanged.
char *MakePingToken(const BoardRecord *board, char *dest, size_t room);

// ---- device map ----
// Adds the board under parent with its six attributes; 0, or 1 when the add
// failed (then no attributes are set).
int addBladeToDevMap(BoardRecord *board, uint32_t parent, uint32_t *unit);
