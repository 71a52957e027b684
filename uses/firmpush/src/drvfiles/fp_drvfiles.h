// The driver configuration files that firmpush publishes at the end of a
// run: the binary system information file "kelvarin.inf", the shared-memory
// driver's device list ".voxcfg" and the port-protocol device list "tkicfg",
// with the naming of every virtual board through the device-name allocator
// and its registration in the device map. The calls of the program flow are
// in fp_seams.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fp_board.h"

// ---- class records ----
struct ClassRecord {
    uint16_t cls;  // technology class; 0xFFFF ends the table
    const char *upper, *lower;
    uint16_t unit_counter, next_unit;
    char letter;
    const char *name_type;  // device-name type of the allocator, or null
    int vb_type;  // device-map unit type of a virtual board, or -1
};
inline constexpr uint16_t kClassVoice = 0, kClassTrunk = 2, kClassFax = 4, kClassLqi = 6, kClassMxr = 11,
                          kClassBri = 12, kClassBriData = 13, kClassCsp = 14, kClassFru = 15, kClassEnd = 0xFFFF;
inline constexpr int kNumClassRecords = 15;
// The table as it stands in this run (counters change as units are named).
ClassRecord *ClassRecords();
void ResetClassRecords();
// The row of a class: its own, the end row for classes below 30 without
// one, null for 30 and above.
ClassRecord *ClassRecordOf(unsigned cls);
const char *classIdToTagissuerType(unsigned cls);
int classIdToVirtualBoardType(unsigned cls);

// ---- technology records ----
// Fields of a technology record (tech:: offsets of fp_discovery.h).
unsigned TechClass(const uint8_t *t);
unsigned TechVboards(const uint8_t *t);
unsigned TechChannels(const uint8_t *t);

// ---- records of kelvarin.inf ----
namespace inf {
inline constexpr unsigned kFileHeader = 64, kGroupHeader = 32, kBoard = 84, kStatus = 48, kError = 32, kVb = 16,
                          kFeature = 48;
inline constexpr unsigned kFeatChars = 16, kFeatName = 32;
inline constexpr uint32_t kVbWindow = 0x2000;
}  // namespace inf
struct InfCounts {
    uint16_t boards, vboards, features, devices;
};
void CreateInfFileHeader(uint8_t out[inf::kFileHeader]);
void CreateInfGroupHeader(uint8_t out[inf::kGroupHeader], const InfCounts &counts);
void CreateInfBoardRecord(uint8_t out[inf::kBoard], const BoardRecord *board);
void CreateKlStatusRecord(uint8_t out[inf::kStatus], const BoardRecord *board);
void CreateErrorInfoRecord(uint8_t out[inf::kError], const BoardRecord *board);
void CreateInfVBRecord(uint8_t out[inf::kVb], uint32_t address, uint16_t records);
// The feature record of technology record t on virtual board n (from 1);
// takes the class's next unit.
void CreateInfFeatureRecord(uint8_t out[inf::kFeature], BoardRecord *board, const uint8_t *t, unsigned n);
// The board's memory address (0: a port-protocol board).
uint32_t BoardMemoryAddress(const BoardRecord *board);
// The memory address of virtual board n (from 1).
uint32_t VirtualBoardAddress(const BoardRecord *board, unsigned n);

// ---- names ----
unsigned SetDevCnt(const BoardRecord *board, const uint8_t *t, unsigned n);
// Writes the feature characters (at most 16); answers their number.
unsigned SetFeatId(uint8_t *out, const BoardRecord *board, const uint8_t *t);
const char *GetVBNameFormat(const uint8_t *feature, const BoardRecord *board);
const char *GetUnixTypeName(const BoardRecord *board, const uint8_t *t);
// The physical board name of a board for its comment block ("" for none).
void DeterminePhysicalBoardName(const BoardRecord *board, char *out, size_t size);
void AddCofferRelatedInfo(BoardRecord *board, const uint8_t *t, const char *name);
// Names and registers the virtual board of feature record feature under
// the blade unit; the name stays valid until the next call, *unit gets its
// device-map unit. Exits the program with status 1 when the allocator or
// the device map fails.
const char *GetUnixVBName(const uint8_t *feature, BoardRecord *board, const uint8_t *t, uint32_t blade, uint32_t *unit);
// Ends the run after an outside failure of the naming.
[[noreturn]] void ExitAfterNamingFailure();
// Registers a virtual board of device-map type type under parent; answers
// its unit. Logs and ends the run when the device map refuses it.
uint32_t RegisterVirtualBoard(uint32_t parent, int type, const char *name);

// ---- time slots ----
// Six counts for the time-slot program (defined with it).
int update_scts(const long counts[6]);
