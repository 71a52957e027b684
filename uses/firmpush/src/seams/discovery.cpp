// The Micro Channel machine check and the locator-board records are not
// built yet: no machine is a Micro Channel machine and no locator board is
// found.
#include "fp_seams.h"

int chkps2() { return 0; }
int FindMicroChannelBoards() { return 0; }
void ConfigureMicroChannelBoards() {}
void ExcludeMicroChannelBoards(char) {}

int FindQlxBoards(int *missing, int *failed) {
    *missing = 0;
    *failed = 0;
    return 0;
}
void InitializeBriScRecords() {}
int ReadBoardArea(BoardRecord *, uint32_t, uint8_t *, unsigned) { return -1; }
