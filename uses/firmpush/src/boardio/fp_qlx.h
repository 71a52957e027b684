// The locator (QLX) boards' shared window: its address, the list of
// locator ids to locate and the locate requests, the board select, reset
// and interrupt re-arm registers, and the hunt mode.
#pragma once

#include <cstdint>

extern uint16_t QLX_NewSegment, QLX_LocatedSegment;
extern uint32_t QLX_NewAddress, QLX_LocatedAddress;
extern int QLX_RegularDebug, QLX_OperationDebug, QLX_ExtraDebug;

// Window registers (offsets from the located address).
namespace qlxreg {
inline constexpr uint32_t kSelect = 0xE0, kRearm = 0xE2, kHunt = 0xE4, kUnlock2 = 0xF4, kUnlock1 = 0xF8,
                          kRelease = 0xFE, kHold = 0xFF;
inline constexpr uint8_t kCodeBase = 0xE0;
}  // namespace qlxreg

void QLX_ReInitializeAllSettings();
void QLX_EnableDebugging(int level);
int QLX_InitializeAddress(uint16_t segment);
uint16_t QLX_GetLocatedSegment();
void QLX_ClearIdList();
void QLX_AddIdToList(uint16_t id);
void QLX_DumpIdList();
int QLX_IdListLength();
uint16_t QLX_IdAt(int i);
int QLX_LocateBoard(uint16_t id, uint16_t segment);
int QLX_LocateBoardsOnIdList();
void QLX_MapInBoard(uint16_t id);
void QLX_SetHardReset(uint16_t id);
void QLX_ClearHardReset(uint16_t id);
void QLX_DoGlobalRearm();
int QLX_BoardsToHuntMode();

extern int QLX_Only8kBoards;
void QLX_Disable32kCheck(int only_8k);
// 0 when nothing else answers in the window, -1 on a conflict (mode 0
// default, 1 the 8K test, 2 the 32K test).
int QLX_CheckForConflict(int mode);

// Property bits of the locator boards found.
enum : uint32_t {
    kQlxFound = 0x1,
    kQlxKindler = 0x2,
    kQlxBri = 0x4,
    kQlx8k = 0x10,
    kQlx32k = 0x20,
    kQlxQuickStart = 0x40,
    kQlxDualFirst = 0x100,
    kQlxDualSecond = 0x200,
    kQlxDaughter = 0x400,
};
extern int QLX_Irq14And15Avail;
int QLX_TestSramEnabled(uint16_t id);
int QLX_BriCheck(uint16_t id);
// The basic-rate register test at a board address: 1 when the register
// keeps its low bits through a write of the others (it is then marked).
int BriRegisterTest(uint32_t address);
void QLX_RunQuickStart(uint16_t id);
int QLX_CheckQuickStart(uint16_t id);
int QLX_FindBoards(uint16_t *ids);
void QLX_PrintListOfBoards();
uint32_t QLX_Properties(uint16_t id);
int QLX_IsInstalled(uint16_t id);
int QLX_IsBriBoard(uint16_t id);
int QLX_Is8KBoard(uint16_t id);
int QLX_IsVerified8KBoard(uint16_t id);
int QLX_HasDaughterboard(uint16_t id);
int QLX_IsDualSpanDb(uint16_t id);
int QLX_IsIrq14And15Avail();
void ResetQlxFound();
