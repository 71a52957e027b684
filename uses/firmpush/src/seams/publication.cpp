// The device map, the store records and the board-id file are not built
// yet: the record types and records are not created, the board-id file reads
// as empty (no id for any board) and is not written.
#include "fp_seams.h"

int CreateStorageDataTypes() { return 0; }
int ReadBoardFile() { return 0; }
uint16_t SearchBoardFileForId(const BoardRecord *) { return 0xFFFF; }
int WriteBoardFile() { return 0; }
void CollectUsedIdsData() {}
void VerifySerialNumberOfLEDBoards() {}
void AssignIdsToLEDBoards() {}
int CopyBoardReport2BoardConfigInfo(const BoardRecord *, int, const char *) { return 0; }
int CreateStorageInstances(int) { return 0; }
