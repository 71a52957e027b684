// What the configuration and program flow call in the parts of the
// downloader that later work fills in (the download passes, the firmware
// files, the driver configuration files and the publication of what was
// found), each group in one file of this folder, which its real code
// replaces; and the headers of the board access, discovery, product and bus
// parts that are built.
#pragma once

#include <cstdint>

#include "fp_board.h"
#include "fp_busset.h"
#include "fp_corvel.h"
#include "fp_discovery.h"
#include "fp_mc.h"
#include "fp_product.h"
#include "fp_qlx.h"

// ---- board access ----
// Reads count bytes of board memory at offset of the boot-loader area; 0 or -1.
int ReadBoardArea(BoardRecord *board, uint32_t offset, uint8_t *out, unsigned count);

// ---- download passes (passes.cpp) ----
int LoadBoards(int first_pass, int last_pass);

// ---- firmware files (firmware_files.cpp) ----
int SetGlobalDownloadFile(const char *name);
void ClearFeatureNames();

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
