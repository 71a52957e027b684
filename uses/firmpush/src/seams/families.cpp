// The Micro Channel board family is not built yet: its window, reset and
// interrupt operations do nothing.
#include "fp_seams.h"

void MC_SetHardReset(uint16_t) {}
void MC_ClearHardReset(uint16_t) {}
void MC_MapInBoard(uint16_t) {}
void EnableMCbusInterrupts() {}
void MC_LocateBoard(uint16_t, uint16_t) {}
void MC_MapBoardOut(uint16_t) {}
