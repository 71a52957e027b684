// Finding the PCI boards and making their board records: the device-type
// table, matching a found board to a configured record, filling a record
// from the board's description, second base boards and daughterboard
// records, and the window pointers of shared-memory boards.
#pragma once

#include <cstdint>

#include "fp_board.h"

// One row of the PCI device-type table.
struct DevTypeRow {
    uint16_t type;  // PCI device type
    uint16_t kind;  // 1: one window, 4: four 8K windows
    uint32_t class_code;
    uint32_t flags;  // kPciRow*
};
inline constexpr uint32_t kPciRowDaughterboard = 0x1;
inline constexpr uint32_t kPciRowSecondBase = 0x8;

// Flags of CreateNewQlxBoardRecord.
inline constexpr uint32_t kNewRecDaughterboard = 0x1, kNewRecPci = 0x2, kNewRecSecondBase = 0x4;

// Offsets in the 28-byte PCI board description.
namespace pcidesc {
inline constexpr unsigned kType = 0, kId = 4, kSlot = 8, kAddress = 12, kConfig = 16, kIrq = 20, kInstance = 24;
}

// Offsets in the first technology record, kept in the board record.
namespace tech {
inline constexpr unsigned kClass = 0, kVboards = 2, kChannels = 4, kFeatCount = 6, kFeatures = 7, kMaxFeatures = 9;
}

extern const DevTypeRow DevTypeList[];
// The first row of a device type, or null.
const DevTypeRow *LookupDevType(uint32_t type);

BoardRecord *MatchPciBoardRecord(uint16_t bus, uint16_t slot, const uint8_t *description);
// first_base: for flag kNewRecSecondBase, the first base board made in the
// same step (null: looked up by device type, id, bus and slot).
BoardRecord *CreateNewQlxBoardRecord(BoardRecord *board, uint16_t id, uint16_t port, uint8_t segments, uint32_t flags,
                                     uint16_t bus, uint16_t slot, BoardRecord *first_base = nullptr);
void SetBoardData(BoardRecord *board, uint32_t pci_type, uint16_t id, uint16_t slot, uint32_t address, uint32_t config,
                  uint16_t irq, uint16_t instance, uint16_t bus, uint32_t class_code, int index, uint16_t kind,
                  uint32_t row_flags);
void CreateDaughterboardRecord(BoardRecord *base);

// Technology fields of the board's first technology record.
void SetTechnology(BoardRecord *board, uint16_t cls, uint16_t vboards, uint16_t channels, uint8_t features);

// The two board orders (negative, 0 or positive); InsertionSort (declared
// with the seams) takes the one the SortByAddressAndId setting names.
int CompareSequence(BoardRecord *const *a, BoardRecord *const *b);
int CompareAddrAndId(BoardRecord *const *a, BoardRecord *const *b);

// Discovery entry points of the start-up tests.
int FindPciBoards();
// The number of locator boards that answered (or -1 when a configured one
// did not), with the configured and unconfigured boards among them found.
int FindQlxBoards(int *found_configured, int *found_unconfigured);
int CreateSegmentPointers(BoardRecord *board);
void InitializeSRAMPointers();
void InitializeBriScRecords();
// 1 for a basic-rate PCI board (errors 35 and 36 for a board without an
// address or one that fails the register test), else 0.
int PCI_BriCheck(BoardRecord *board);
// Fills a basic-rate PCI board's record from its status area.
void SetupPciBriRecord(BoardRecord *board);
// Sorts count board pointers into the order boards are named in.
void InsertionSort(BoardRecord **boards, int count);

// 1 when the board was downloaded again too often already, else 0 with the
// board set for a download in a later pass.
int MarkBoardForRedownload(BoardRecord *board);
