// The Corvelcard and Micro Channel board families are not built yet: their
// window, reset and interrupt operations do nothing.
#include "fp_seams.h"

void CVCD_SetHardReset(uint16_t) {}
void CVCD_ClearHardReset(uint16_t) {}
void CVCD_MapBoardIn(uint16_t) {}
void CVCD_SwapInBoard(uint16_t) {}
void MC_SetHardReset(uint16_t) {}
void MC_ClearHardReset(uint16_t) {}
void MC_MapInBoard(uint16_t) {}
void EnableMCbusInterrupts() {}
