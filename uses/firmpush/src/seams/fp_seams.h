// The calls the downloader's program flow, configuration and passes make
// across its parts, gathered in one header so that such a file includes one:
// reading the boot-loader area, the download passes (passes/), the firmware
// files (fwl/), the driver configuration files (drvfiles/), the parameter
// files (param/) and the publication of what was found (publish/), each
// defined in its part's folder; and the headers of the board access,
// discovery, product and bus parts.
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

// ---- download passes (passes/) ----
int LoadBoards(int first_pass, int last_pass);

// ---- firmware files (fwl/) ----
int SetGlobalDownloadFile(const char *name);
void ClearFeatureNames();

// ---- driver configuration files (drvfiles/) ----
int CreateDriverConfigurationFiles();
int CloseConfigurationFiles();
void InhibitDriverConfigFileCreation();
// The system information file gets board data once a boot loader started.
int EnableInfFileBoardData();
int RegisterTDbusTimeslotReq();
// Closes the files of a run and puts their state back.
void ResetDriverFileState();

// ---- parameters (param/) ----
// Reads the board's parameter files into buffer (size bytes; none for the
// boards that take one firmware message per parameter) and sends them.
int ParseParameterFile(BoardRecord *board, uint8_t *buffer, unsigned size);
// The fixed parameters of a board's product, sent before its files.
void PreLoadParameters(BoardRecord *board);
void ResetParamFiles();

// ---- device map, store records and board-id file (publish/) ----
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
