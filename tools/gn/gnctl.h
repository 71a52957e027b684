// The generic driver control library of drvwake, drvhalt and drvknob.
//
// The request half (gn_*): one function per command of the generic driver,
// the kernel driver that hosts the driver modules (PMs, such as the
// shared-RAM module "sram") and their boards. Each opens /dev/d_gn_cnfg,
// sends one I_STR request, closes the device again and keeps the driver's
// answer in gn_errno; no descriptor stays open between calls.
//
// The reader half (cf_*): the master configuration file .mastercfg, the
// vector list .veclist and the module device files .%scfg, from which the
// boards and logical devices of each module are counted, checked against
// the driver and written into the module table the driver is started with.
// The readers print their messages on standard output.
//
// The driver's blocks (module table, module start block, board entries) are
// byte buffers written and read at the offsets below, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvnames.h>

namespace gn {
// Module entry gn_pmentry (32 bytes): name, device count, logical-device
// total, the word at 16 (command 1: module parameter; command 3: size of
// the board-information area), 12 bytes zero.
inline constexpr size_t kEntrySize = 32, kEntryName = 0, kEntryNameSize = 8, kEntryCount = 8, kEntryLogdevs = 12,
                        kEntryWord = 16;
// Driver start table gn_pmtable: u32 module count and 12 bytes zero, then
// one module entry per module.
inline constexpr size_t kTableHead = 16, kTableCount = 0;
// Board entry gn_bdentry (32 bytes) of a module start block.
inline constexpr size_t kBoardSize = 32, kBoardName = 0, kBoardNameSize = 16, kBoardSubdev = 16, kBoardSubdevSize = 4,
                        kBoardLogdevs = 20, kBoardVector = 22;
// Board-information entry gn_bdinfo (20 bytes).
inline constexpr size_t kInfoSize = 20, kInfoCode = 0, kInfoAddress = 4, kInfoMemLen = 8, kInfoPort = 10,
                        kInfoLine = 12;
// The board-name block of commands 5 and 6, the log-level block of command
// 8, the statistics block of command 21 (module name at 64).
inline constexpr size_t kNameBlock = 32, kLogBlock = 16, kStatsBlock = 72, kStatsName = 64;
// A debug block (command 10): module name at 0, u32 size at 8.
inline constexpr size_t kDebugMin = 12;

// The size of a module start block for n boards: head, n board entries, n
// board-information entries.
inline constexpr size_t block_size(size_t n) { return kEntrySize + n * (kBoardSize + kInfoSize); }
}  // namespace gn

// Commands of the generic driver (ic_cmd).
enum GnCommand : int {
    GN_STARTGNDRV = 1,
    GN_STOPGNDRV = 2,
    GN_STARTPM = 3,
    GN_STOPPM = 4,
    GN_STARTBD = 5,
    GN_STOPBD = 6,
    GN_CNTPMS = 7,
    GN_SETLOG = 8,
    GN_STATUS = 9,
    GN_DEBUG = 10,
    GN_STATS = 21,
};

// Codes of gn_errno beside the driver's answers.
inline constexpr int GN_ENONAME = 0x1006;  // a board name too long
inline constexpr int GN_EOPEN = 0x1018;  // the device cannot be opened
inline constexpr int GN_ESIZE = 0x1005;  // a block too small for what it must hold

// The configuration device and the fixed files (before KVRN_ROOT).
inline constexpr const char *kGnDevice = "/dev/d_gn_cnfg";
inline constexpr const char *kCfgDir = "/usr/kelvarin/cfg/";
inline constexpr const char *kMasterFile = "/usr/kelvarin/cfg/.mastercfg";
inline constexpr const char *kVecFile = "/usr/kelvarin/cfg/.veclist";
inline constexpr size_t kPathSize = 256;

// The result of the last request; 0x1018 when the device could not be
// opened, 0x1006 when a board name was too long.
extern int gn_errno;
// The driver's error texts by code.
extern const kvrn::NameRow Gn_Err[31];

int gn_startgndrv(uint8_t *table);
int gn_stopgndrv();
int gn_startpm(uint8_t *block);
int gn_stoppm(uint8_t *block);
int gn_startbd(const char *name);
int gn_stopbd(const char *name);
int gn_setlog(int level);
int gn_status();
int gn_debug(const char *pmnamep, uint8_t *gdp, int size);
int gn_stats(const char *name, uint8_t *block);
// "%s: " with text when given, then gn_errno's text; what the last print returned.
int gn_perror(const char *text);

// A row of the master list (28 bytes); an empty file name ends the list.
struct cf_mentry {
    char file[8];  // device-file name: .%scfg, .%sstartcmd, .%sstopcmd
    char module[8];  // the module (PM) of the row
    int32_t fflag;  // the row's files are in use
    int32_t mflag;  // the row defines one module of the driver's table
    int32_t param;  // the module parameter (low 16 bits reach the driver)
};
static_assert(sizeof(cf_mentry) == 28, "a master row is 28 bytes");

// A row of a module's vector list (20 bytes).
struct cf_ventry {
    char module[8];
    char type[8];  // "DEFAULT" or "LOCATOR"
    int32_t vector;  // 2 is stored as 9
};
static_assert(sizeof(cf_ventry) == 20, "a vector row is 20 bytes");

// Newly allocated rows (free() them), or null after a message.
cf_mentry *cf_scanmaster(const char *path);
cf_ventry *cf_getveclist(const char *path, const char *module, int *count);
// Rows with the module flag, checked against the driver's count unless
// flag is 1: 0 (count stored), 1 (device not openable), 3 (counts differ),
// 4 (request failed).
int cf_cntpms(const cf_mentry *list, int *count, int flag);
// Rows of a module (flag bit 0: only those whose files are in use).
int cf_cntsys(const cf_mentry *list, const char *module, int flag);
// Fills a module entry's device count and logical-device total: 0 or 2.
int cf_cntpmdevs(const cf_mentry *list, uint8_t *entry, int flag);
// Fills the entries of a module table whose head holds the module count:
// 0, 2 or 3.
int cf_cntalldevs(const cf_mentry *list, uint8_t *table, int flag);

// /usr/kelvarin/cfg/.<name><suffix> under KVRN_ROOT into out
// (kPathSize bytes); false when it does not fit (out then holds the path
// before the root, for messages).
bool cf_filepath(char *out, const char *name, const char *suffix);
