// The driver configuration files are not built yet: nothing is created or
// closed.
#include "fp_seams.h"

int CreateDriverConfigurationFiles() { return 0; }
int CloseConfigurationFiles() { return 0; }
void InhibitDriverConfigFileCreation() {}
