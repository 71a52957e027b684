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
