// The debug flag word: option letters add bits, every module asks by mask.
#include "fp_util.h"

uint32_t DebugFlags = 0;

int DebugEnabled(uint32_t mask) { return (DebugFlags & mask) != 0; }
int AnyDebugEnabled() { return DebugFlags != 0; }
void SetDebugFlag(uint32_t mask) { DebugFlags |= mask; }
void ResetDebugFlags() { DebugFlags = 0; }
