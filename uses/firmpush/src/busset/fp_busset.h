// How each board sits on the time-division bus: the bus type, mode,
// clocking, encoding and time-slot derivations run once over the good boards,
// the boot command area (and its CT-bus form) written before every
// boot-loader start, the status area read back after it, the firmware
// parameter area and the ISDN firmware names.
#pragma once

#include <cstdint>

#include "fp_board.h"

// Modes (boot command byte 3).
enum : uint8_t {
    kModResource = 1,
    kModNetwork = 2,
    kModTdBus = 3,
    kModZkmNetDrop = 4,
    kModStandalone = 5,
    kModCtBus = 6,
};
// Bus types.
enum : uint32_t { kBusNone = 1, kBusZkm = 2, kBusTd = 3, kBusH100 = 4 };
// Clocking.
inline constexpr uint8_t kClkNone = 1, kClkIndependent = 2, kClkLoop = 3, kClkExpansion = 4;

// Second flags of a board record set here.
inline constexpr uint16_t kSecondClockMaster = 0x2000, kSecondIrqTerm = 0x1000;

// Offsets of the boot-loader area.
namespace kindlerarea {
inline constexpr uint32_t kParameters = 0x1E80, kBootCommand = 0x1EA0, kStatus = 0x1EC0;
inline constexpr unsigned kParametersSize = 7;
}  // namespace kindlerarea

extern uint8_t KindlerDebugLevel;
void SetKindlerDebugLevel(uint8_t level);
void ResetBusSettings();

uint8_t TDbusClockSource2PrimaryMasterClockSource(uint8_t clocking);
uint8_t PrimaryMasterClockSource2TDbusClockSource(uint8_t source);

void SetModeType(BoardRecord *board, uint8_t mode);
uint8_t GetModeType(const BoardRecord *board);
int IsEitherTDBusOrCTBus(const BoardRecord *board);
uint8_t ChooseTDBusOrCTBus(const BoardRecord *board);
int IsNoClockMasterBoard(const BoardRecord *board);

int DetermineDefaultBusType();
void DetermineModuleType();
void FixSpanDaughterboards();
void DetermineTDbusClocking();
void DetermineTDbusEncoding();
void DetermineZKMParameters();
// The six derivations in their order; nonzero when the passes are to end.
int IntermediateProcessing();

void updateIrqNum(BoardRecord *board);
void updateIrqTerm(BoardRecord *board);
void UpdateBootCommandArea(BoardRecord *board);
int Bootinfo2Bootinfo_for_ctbus(const BoardRecord *board, const uint8_t *standard, uint8_t *copy);
void PrintBootinfo_for_ctbus(const uint8_t *area);

void ReadKindlerStatusArea(BoardRecord *board);
void DoInitialZkmRouting(BoardRecord *board);
void CheckIsdnProtocol(BoardRecord *board);
