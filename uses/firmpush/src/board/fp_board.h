// The board records that every part of the downloader reads and writes, the
// walks over them, the base-board and daughterboard relations, the file
// blocks that share one read buffer per firmware file in a download pass, and
// the include and exclude lists of board ids.
#pragma once

#include <cstdint>

#include "fp_util.h"

struct NameListEntry;
struct FileBlock;
struct BoardRecord;
struct TechRecord;

// Device types.
enum : uint32_t {
    kDevNotSet = 0,
    kDevPortMapped = 1,
    kDevMicroChannel = 2,
    kDevFourChannel = 3,
    kDevCcm = 4,
    kDevMicroChannelCcm = 5,
    kDevTrunkCcm = 6,
    kDevQlx = 7,
    kDevPci = 8,
    kDevVme = 9,
};

// Access kinds (download mode).
enum : uint8_t { kModeSharedMemory = 1, kModePortProtocol = 2 };

// Offsets of the boot command area copy (32 bytes).
namespace bootcmd {
inline constexpr unsigned kMod = 3, kClk = 4, kNts = 5, kSig = 6, kEnc = 7, kIsd = 8, kFeatMask = 9, kDefMask = 13,
                          kIrq = 17, kBid = 20, kWid = 21, kPid = 24, kSize = 32;
}

// Offsets of the boot loader's status area copy (58 bytes).
namespace statusarea {
inline constexpr unsigned kFirmwareVersion = 6, kExpVersion = 10, kBufSize = 14, kProductId = 16, kNts = 22,
                          kDaughterboardId = 39, kHwFlags = 40, kHwRevision = 41, kDbVariant = 43, kSize = 58;
}

using BoardReadFn = int (*)(BoardRecord *, FileBlock *);
using BoardSendFn = int (*)(BoardRecord *, const uint8_t *, unsigned);
using BoardCheckFn = int (*)(BoardRecord *);

struct BoardRecord {
    uint16_t board_id;
    uint16_t index;
    uint16_t port;
    uint16_t slot;
    uint16_t interrupt;
    uint16_t pci_instance;
    uint16_t base_time_slot;
    uint16_t error_code;
    uint16_t error_block[8];
    uint16_t file_start;
    uint16_t build;
    uint16_t fwl_format;
    uint16_t piece_size;
    uint8_t network_channels;
    uint8_t segment_count;
    uint8_t download_mode;
    uint8_t daughterboard_id;
    uint8_t product_flags_byte;
    uint8_t alarm_kind;
    uint32_t segment_list[4];
    uint32_t firmware_version;
    uint32_t daughterboard_version;
    uint32_t product_id;
    uint32_t class_code;
    uint32_t flags;
    uint16_t second_flags;
    uint16_t mc_words[2];
    uint16_t checksum;
    uint32_t bus_type;
    uint32_t boot_pass;
    uint32_t extension_pass;
    uint32_t runtime_pass;
    uint32_t device_type;
    BoardReadFn read_fn;
    BoardSendFn send_fn;
    BoardCheckFn check_fn;
    const void *product;  // ProductInfo of the board's product
    NameListEntry *extra_names;  // names shown with the firmware
    NameListEntry *fwl_features;  // FWL features with their enable flag
    NameListEntry *parm_features;  // parameter features
    NameListEntry *parm_files;  // parameter files
    FileBlock *file_block;
    const char *board_name;
    const char *id_name;
    const char *download_file;
    uint32_t memory_base;
    uint32_t boot_area;
    uint32_t control_area;
    uint32_t download_buffer;
    uint32_t vboard_windows[4];
    uint8_t technology[20];
    TechRecord *tech_next;  // the first technology record's next link
    uint8_t boot_command[bootcmd::kSize];
    uint8_t boot_command_bus[32];
    uint8_t status_copy[58];
    BoardRecord *daughterboard;
    BoardRecord *base_board;
    BoardRecord *first_base_board;
    BoardRecord *second_base_board;
    char firmware_file[256];
    char second_firmware_file[256];
    char firmware_name[64];
    char daughterboard_file[256];
    char daughterboard_fw_name[256];
    uint16_t daughterboard_segment;
    uint32_t ccm_version;
    char isdn_protocol[9];
    char isdn_protocol2[9];
    uint16_t pci_bus;
    uint32_t pci_device_type;
    uint32_t pci_window;
    uint16_t csp_channels;
    uint16_t bri_station_mask;
    const char *family_text;
    char serial_number[9];
    char device_map_name[80];
    const char *description;
    char voice_devices[128];
    char network_devices[128];
    // Configuration values of the board (keyword handlers).
    uint16_t cfg_flags;
    char country[3];
    uint16_t vboard_number;
    uint16_t dchan_board_id;
    uint16_t isdn_interface_id;
    char resource_name[20];
    uint32_t segment_address;  // the board's shared-memory segment
    uint8_t irq_given;  // the board's own line or section gave its interrupt
};

inline constexpr int kMaxBoards = 128;
inline constexpr int kMaxFileBlocks = 16;
inline constexpr int kMaxListedIds = 72;

extern BoardRecord BoardData[kMaxBoards + 1];
extern int NumBoards;

extern const TableEntry DevName[];
extern const TableEntry IdName[];

void InitializeBoardRecords();
BoardRecord *AllocateNewBoard();
// Gives back the last record, with the name lists it holds.
void DeallocateBoard();
void FreeBoardNameLists(BoardRecord *board);
int GetNumBoards();
BoardRecord *FindBoardRecord(uint16_t id);
BoardRecord *FindBoardByType(uint32_t type, uint16_t id, uint16_t bus, uint16_t slot);
BoardRecord *GetFirstBoard();
BoardRecord *GetNextBoard();
BoardRecord *GetFirstGoodBoard();
BoardRecord *GetNextGoodBoard();
BoardRecord *GetFirstBaseBoard();
BoardRecord *GetNextBaseBoard();
void SetBoardType(BoardRecord *board, uint32_t type);
void DisplayBoardRecord(const BoardRecord *board);
const char *DevTypeName(uint32_t type);

bool isBaseBoard(const BoardRecord *b);
bool isDaughterBoard(const BoardRecord *b);
bool isFirstBaseBoard(const BoardRecord *b);
bool isSecondBaseBoard(const BoardRecord *b);
bool isSecondDaughterBoard(const BoardRecord *b);
bool hasDaughterBoard(const BoardRecord *b);
bool hasSecondBaseBoard(const BoardRecord *b);

// Records a board's first failure.
void handle_error(BoardRecord *board, uint16_t code, uint16_t subcode);
// handle_error with detail words 2, 3 and 4 (-1: left as they are).
void FailBoard(BoardRecord *board, uint16_t code, uint16_t subcode, int d2 = -1, int d3 = -1, int d4 = -1);
void DisplayFirmpushError(const BoardRecord *board);

// ---- file blocks ----
struct FileBlock {
    uint16_t state;
    uint16_t number;
    uint16_t skip;
    uint16_t buffer_size;
    uint16_t bytes_left;
    uint16_t last_piece;
    uint32_t total;
    int32_t file;
    uint32_t column;
    const char *name;
    uint8_t *buffer;
    uint8_t *position;
    BoardReadFn read_fn;
};

void InitializeFileBlocks();
FileBlock *AllocateNewFileBlock(const char *name);
FileBlock *GetFirstFileBlock();
FileBlock *GetNextFileBlock();
int GetNumFileBlocks();
int SetBufferSize(int kilobytes);
unsigned GetFileBufferSize();
void AllocateAllFileBuffers(int largest_piece);
void DeallocateAllFileBlocks();

// ---- include and exclude lists ----
int AddToIncludeList(uint16_t id);
int AddToExcludeList(uint16_t id);
int BoardExcluded(uint16_t id);
void ListExcludedBoards();
void ResetBoardLists();
