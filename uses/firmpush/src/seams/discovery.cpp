// Board access and discovery are not built yet: no machine is a Micro
// Channel machine, no board answers, so every board test finds no board.
#include "fp_seams.h"

int chkps2() { return 0; }
int FindMicroChannelBoards() { return 0; }
void ConfigureMicroChannelBoards() {}
void ExcludeMicroChannelBoards(char) {}

int VerifyPortAddress(BoardRecord *) { return 1; }
int GetAddressMap(BoardRecord *) { return -1; }
void DumpAddressMap() {}
int MapSharedRAM(BoardRecord *) { return 1; }
int LocateAllBoards() { return 0; }
int CreateSegmentPointers(BoardRecord *) { return 0; }
// No shared memory answers.
int CheckSharedRAM(BoardRecord *board) {
    handle_error(board, 31, 0);
    return 1;
}
int FindPciBoards() { return 0; }
int FindQlxBoards(int *missing, int *failed) {
    *missing = 0;
    *failed = 0;
    return 0;
}
void CreatePortList() {}
void InitializeSRAMPointers() {}
void InitializeBriScRecords() {}
void DisableFbamBoards() {}
int ReadBoardArea(BoardRecord *, uint32_t, uint8_t *, unsigned) { return -1; }
// Board naming order is not built yet: the lists keep record order.
void InsertionSort(BoardRecord **, int) {}
