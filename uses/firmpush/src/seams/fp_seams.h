// What the configuration and program flow call in the parts of the
// downloader that later work fills in: board access and discovery, product
// identification, the download passes, the firmware files, the bus settings,
// the driver configuration files and the publication of what was found.
// Each group lives in one file of this folder, which its real code replaces.
#pragma once

#include <cstdint>

#include "fp_board.h"

// ---- product identification (products.cpp) ----
// The least of a product record that the configuration code reads.
struct ProductInfo {
    const char *class_name;  // the board kind's TYPE word
    const char *family;  // family text for the device map
    uint32_t flags;  // product flags
};
int PFlagIsSet(const BoardRecord *board, uint32_t flag);
const char *ProductClassName(const BoardRecord *board);
const char *ProductFamily(const BoardRecord *board);

// ---- board access and discovery (discovery.cpp) ----
int chkps2();
int FindMicroChannelBoards();
void ConfigureMicroChannelBoards();
void ExcludeMicroChannelBoards(char kind);
int CreateSegmentPointers(BoardRecord *board);
int FindPciBoards();
int FindQlxBoards(int *missing, int *failed);
void InitializeSRAMPointers();
void InitializeBriScRecords();
// Reads count bytes of board memory at offset of the boot-loader area; 0 or -1.
int ReadBoardArea(BoardRecord *board, uint32_t offset, uint8_t *out, unsigned count);

// ---- board families (families.cpp): Micro Channel ----
#include "fp_corvel.h"
#include "fp_qlx.h"
void MC_SetHardReset(uint16_t slot);
void MC_ClearHardReset(uint16_t slot);
void MC_MapInBoard(uint16_t slot);
void EnableMCbusInterrupts();
void MC_LocateBoard(uint16_t slot, uint16_t segment);
void MC_MapBoardOut(uint16_t slot);

// ---- download passes (passes.cpp) ----
int LoadBoards(int first_pass, int last_pass);

// ---- firmware files (firmware_files.cpp) ----
int SetGlobalDownloadFile(const char *name);
void ClearFeatureNames();

// ---- bus settings and boot command area (bus_settings.cpp) ----
uint8_t TDbusClockSource2PrimaryMasterClockSource(uint8_t clocking);
uint8_t PrimaryMasterClockSource2TDbusClockSource(uint8_t source);
void SetKindlerDebugLevel(uint8_t level);

// ---- driver configuration files (driver_files.cpp) ----
int CreateDriverConfigurationFiles();
int CloseConfigurationFiles();
void InhibitDriverConfigFileCreation();

// ---- device map, store records and board-id file (publication.cpp) ----
int CreateStorageDataTypes();
int ReadBoardFile();
uint16_t SearchBoardFileForId(const BoardRecord *board);
int WriteBoardFile();
void CollectUsedIdsData();
void VerifySerialNumberOfLEDBoards();
void AssignIdsToLEDBoards();
// Fills store record slot from the board's report and its version text.
int CopyBoardReport2BoardConfigInfo(const BoardRecord *board, int slot, const char *version);
int CreateStorageInstances(int count);

// ---- board ordering (discovery.cpp) ----
// Sorts count board pointers into the order boards are named in.
void InsertionSort(BoardRecord **boards, int count);
