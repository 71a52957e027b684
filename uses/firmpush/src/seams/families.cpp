// The Corvelcard, Micro Channel and locator board families are not built
// yet: their window, reset and interrupt operations do nothing, and no
// locator window has been located.
#include "fp_seams.h"

uint32_t QLX_LocatedAddress = 0;
void CVCD_SetHardReset(uint16_t) {}
void CVCD_ClearHardReset(uint16_t) {}
void CVCD_MapBoardIn(uint16_t) {}
void CVCD_SwapInBoard(uint16_t) {}
void MC_SetHardReset(uint16_t) {}
void MC_ClearHardReset(uint16_t) {}
void MC_MapInBoard(uint16_t) {}
void EnableMCbusInterrupts() {}
void QLX_MapInBoard(uint16_t) {}
void QLX_SetHardReset(uint16_t) {}
void QLX_ClearHardReset(uint16_t) {}
void QLX_DoGlobalRearm() {}
