// Firmware-file handling is not built yet: a global download file is
// accepted and not used; there are no feature names to clear.
#include "fp_seams.h"

int SetGlobalDownloadFile(const char *) { return 0; }
void ClearFeatureNames() {}
