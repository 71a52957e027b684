// Where the configuration handlers keep what they read, besides the board
// records: the program-wide settings record with its single settings and
// accessors, the per-board configuration flags and texts, and the name lists.
// The writers of the configuration back to a file are in fp_config.h.
#pragma once

#include <cstdint>

#include "fp_board.h"

// ---- the global settings record ----
inline constexpr int kOldVoiceAddresses = 16;
struct GlobalSettings {
    uint16_t ccm_interrupt;
    uint16_t old_voice_interrupt;
    uint16_t old_voice_addresses[kOldVoiceAddresses];
    uint32_t flags;
    uint8_t xmit_net_alarm;
    uint8_t bus_width;
    uint8_t encoding;
    uint8_t signalling;
    uint8_t clocking;
    uint8_t time_slots;
    uint16_t primary_master;
    uint8_t primary_master_source;
    uint16_t secondary_master;
    uint8_t secondary_master_source;
    uint16_t netref1_provider;
    uint8_t netref1_source;
    uint32_t keep_running;
};
extern GlobalSettings Global;

// Adds a global CorvelCardAddress segment; 1 when the list is full.
int AddOldVoiceAddress(uint16_t segment);

int SetQlxSegment(uint32_t value);
void ResetQlxSegment();
uint16_t GetQlxSegment();
int SetQlxIrqNum(int n);
uint16_t GetQlxIrqNum();
void SetMaxQlxMemSize(uint32_t v);
uint32_t GetMaxQlxMemSize();
int SetXlinkClockMode(uint32_t v);
uint32_t GetXlinkClockMode();
int SetXlinkClockReference(uint32_t v);
uint32_t GetXlinkClockReference();
int SetSpeakerphoneMode(uint32_t v);
uint32_t GetSpeakerphoneMode();
int SetGlobalBusType(uint32_t v);
uint32_t GetGlobalBusType();
int SetPrimaryMaster(uint16_t id);
int SetSecondaryMaster(uint16_t id);
int SetNetref1Provider(uint16_t id);
uint16_t GetPrimaryMaster();
uint16_t GetSecondaryMaster();
uint16_t GetNetref1Provider();
int SetDebugOptions(const char *text);
const char *GetDebugOptions();

// The program's own arguments (kept apart) and the words of a CommandLine
// keyword of the configuration file.
inline constexpr int kMaxCmdArgs = 15;
inline constexpr int kMaxStoredCmdLine = 150;
int SetCommandLineOptions(int count, char **args);
int StoreCommandLine(int first, const char *text);
char **GetCommandLineOption(int i);
int GetNumCmdLineOptions();
char **GetProgramArguments();
int GetNumProgramArguments();

int AddGlobalParmFile(const char *name);
int AddGlobalParmFeature(const char *name);
int AddInternalGlobParmFeat(const char *name);
int AddGlobalFwlFeature(const char *name, uint32_t flags);
NameListEntry *GetGlobalParmFileList();
NameListEntry *GetGlobalParmFeatures();
NameListEntry *GetGlobalFwlFeatures();
void ResetGlobalVariables();

// ---- per-board and program-wide configuration values (null board: global) ----
inline constexpr uint16_t kCfgIgnoreYes = 0x1, kCfgIgnoreNo = 0x2, kCfgL2Yes = 0x4, kCfgL2No = 0x8,
                          kCfgOwnStations = 0x10, kCfgCountry = 0x20;
extern uint32_t GlobalCfgFlags;
int SetIgnoreMissingBoards(BoardRecord *board, int v);
int GetIgnoreMissingBoards(const BoardRecord *board);
int SetCountryCode(BoardRecord *board, const char *text);
const char *GetCountryCode(const BoardRecord *board);
const char *GetCountryCodeForDisplay(const BoardRecord *board);
int InUSorJapan();
void CopyCountrySetting(BoardRecord *board, const BoardRecord *from);
int SetBriLayer2Access(BoardRecord *board, int v);
int GetBriLayer2Access(const BoardRecord *board);
int SetBriNetworkStations(BoardRecord *board, int n);
uint16_t GetBriNetworkStations(const BoardRecord *board);
int IsHalvexEnabled(const BoardRecord *board);
// 0, or 1 when the text is longer than a protocol name (8 characters).
int SetIsdnProtocol(BoardRecord *board, const char *text);
const char *GetIsdnProtocol(const BoardRecord *board);
const char *GetGlobalIsdnProtocol();
void CfgData_ResetGlobalVariables();

// ---- name lists ----
inline constexpr uint32_t NL_ON = 0x1, NL_CONFIG = 0x2, NL_INTERNAL = 0x4, NL_NOCOPY = 0x8, NL_TRUNK2 = 0x10,
                          NL_HEAD = 0x40, NL_WRITTEN = 0x80, NL_REMOVED = 0x100;
struct NameListEntry {
    char *name;
    uint32_t flags;
    NameListEntry *next;
};
extern unsigned char NL_Debug;
NameListEntry *ExtendNameList(NameListEntry **list, const char *name, uint32_t flags);
void FreeNameList(NameListEntry **list);
NameListEntry *NameListCopy(const NameListEntry *list, uint32_t extra);
NameListEntry *NL_SelectiveCopy(const NameListEntry *list, uint32_t mask);
int NL_SelectiveRemove(NameListEntry *list, uint32_t mask);
const char *NL_GetName(const NameListEntry *e);
NameListEntry *NL_FindFlag(NameListEntry *list, uint32_t mask);
NameListEntry *NL_FindName(NameListEntry *list, const char *name);
NameListEntry *NL_FindString(NameListEntry *list, const char *text, unsigned n);
void NL_DisplayNameList(const NameListEntry *list);
void NL_EnableDebugging();
