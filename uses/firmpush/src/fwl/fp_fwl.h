// Firmware load files: the record reader, the header and module walk with
// the feature table of the host configuration module, the boot file's
// header, and the choice of each board's runtime firmware file with the
// feature bits that file allows.
#pragma once

#include <cstdint>

#include "fp_board.h"

// ---- records ----
inline constexpr unsigned kFwlMinRecord = 3, kFwlMaxRecord = 256;
// Offsets of the file header (the first record).
namespace fwlhdr {
inline constexpr unsigned kType = 2, kFormat = 3, kSignature = 5, kVersionLow = 9, kVersionHigh = 11, kBuild = 13,
                          kSize = 15;
}
// Offsets of a module header record.
namespace fwlmod {
inline constexpr unsigned kLength = 7, kMark = 11, kModuleType = 25, kSize = 27;
inline constexpr uint8_t kRecordType = 17, kHostConfig = 1;
}  // namespace fwlmod
inline constexpr uint8_t kFwlFeatureRecord = 1, kFwlTableEnd = 255;
inline constexpr uint16_t kFwlFeatureFormat = 0x110, kFwlTooNew = 0x300;
inline constexpr int kMaxFeatures = 32;

// FWL error codes.
enum : int {
    kFwlOk = 0,
    kFwlReadError = 1,
    kFwlRecordLength = 2,
    kFwlEndOfFile = 3,
    kFwlNotFwl = 4,
    kFwlNotModule = 5,
    kFwlBadModule = 6,
    kFwlSeek = 7,
    kFwlUnknownRecord = 8,
    kFwlMemory = 9,
    kFwlOldFormat = 10,
    kFwlTooNewFormat = 11,
};

// Reads one record into buffer (kFwlMaxRecord bytes); its length or -1.
int ReadFwlRecord(int fd, uint8_t *buffer);
int ParseFWL(int fd);
int GetFwlErrorCode();
const char *GetFwlErrorString();
const char *FwlErrorText(int code);
void SetFwlParsingDebug(int level);
uint16_t GetFwlFormatVersion();
uint32_t GetFwlFirmwareVersion();
uint16_t GetFwlFirmwareExpVer();
int ExtractFeatureNames(int fd, const uint8_t *module_header);
void ClearFeatureNames();
uint32_t GetFeatureBit(const char *name);
int GetNumberOfFeatures();
void DumpFeatures();

// ---- boot file header ----
namespace kbin {
inline constexpr unsigned kVersion = 9, kBuild = 13, kStart = 63, kImageSize = 67, kMinHeader = 69;
}

// ---- firmware assignment ----
int SetGlobalDownloadFile(const char *name);
const char *GetGlobalDownloadFile();
int AssignFirmwareFile(BoardRecord *board);
int CheckFile(BoardRecord *board);
int ReadFileIntoBuffer(BoardRecord *board, FileBlock *block);
int SetAnalogDigitalFeatureBits(BoardRecord *board);
int SetConferencingFeatureBits(BoardRecord *board);
int ProcessFeatures(BoardRecord *board, int scope);
void ResetFwlReader();
// Puts the reader and the global firmware file back to their load state.
void ResetFwlState();
