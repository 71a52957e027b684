// The download pass engine is not built yet: LoadBoards runs no pass.
#include "fp_seams.h"

int LoadBoards(int, int) { return 0; }
