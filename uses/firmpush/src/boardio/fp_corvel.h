// The Corvelcard boards: their control, status and window-code ports, the
// retried register writes, the port check, reset and window mapping, and
// the window maps that give the segments of each window code.
#pragma once

#include <cstdint>

// A window map row: the window code, then up to four segments (0: none).
using CvcdRow = uint16_t[5];

extern int CVCD_Debug;

void do_io(uint16_t port, uint8_t value, uint8_t mask);
int CVCD_VerifyPort(uint16_t port);
void CVCD_SetHardReset(uint16_t port);
void CVCD_ClearHardReset(uint16_t port);
void CVCD_MapBoardIn(uint16_t port);
void CVCD_MapBoardOut(uint16_t port);
void CVCD_SwapInBoard(uint16_t port);
int CVCD_GetNumSegments(uint16_t port);
int CVCD_IsHpVersion(uint16_t port);
const CvcdRow *CVCD_GetAddressMap(int segments, int hp_version);
// Locates the board at the window whose first segment is segments[0] and
// fills segments[1..] from the map; 0, or -1 for a segment no row starts.
int CVCD_LocateBoard(uint16_t port, uint32_t *segments);
void CVCD_DumpAddressMap(int segments, int hp_version);
void CVCD_EnableDebugging();
void ResetCorvelState();
