// Bus settings and the boot command area are not built yet: the clock
// sources are carried over unchanged; a boot-loader debug level only marks
// debug bit 30.
#include "fp_seams.h"

uint8_t TDbusClockSource2PrimaryMasterClockSource(uint8_t clocking) { return clocking; }
uint8_t PrimaryMasterClockSource2TDbusClockSource(uint8_t source) { return source; }
void SetKindlerDebugLevel(uint8_t) { SetDebugFlag(DBIT(30)); }
