// The parameter download and the system information file are not built
// yet: no parameter is sent and the file keeps its header-only form.
#include "fp_seams.h"

int ParseParameterFile(BoardRecord *, uint8_t *, unsigned) { return 0; }
int PreLoadParameters(BoardRecord *) { return 0; }
int EnableInfFileBoardData() { return 0; }
