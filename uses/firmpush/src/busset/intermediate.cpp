// The bus derivations after the boot firmware, in their order: bus type,
// module type, span daughterboards, clocking, encoding, ZKM parameters.
#include "fp_busset.h"
#include "fp_util.h"

int IntermediateProcessing() {
    DetermineDefaultBusType();
    DetermineModuleType();
    FixSpanDaughterboards();
    DetermineTDbusClocking();
    DetermineTDbusEncoding();
    DetermineZKMParameters();
    // The passes end here when the boot loader is to be left alone.
    return DebugEnabled(DBIT(28) | DBIT(29)) ? 1 : 0;
}
