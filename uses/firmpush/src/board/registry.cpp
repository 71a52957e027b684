// The fixed array of board records: 128 usable records and one that stays
// zero after the last used one, so that an index of 0 ends every walk. Walks
// share one cursor and do not nest.
#include <cstring>

#include "fp_board.h"
#include "fp_settings.h"
#include "kvbytes.h"

using kvrn::get_u32le;
using kvrn::put_u32le;

// Records are used from the front without gaps, and each carries its position plus one as index,
// so the zeroed record after the last one stops walks and searches alike. The Get functions run
// one template with different tests and leave their place in BoardPtr, while the Find functions
// count for themselves and may be called during a walk. Records are added and given back only at
// the end, which keeps pointers to the others valid.
BoardRecord BoardData[kMaxBoards + 1];
int NumBoards = 0;

const TableEntry DevName[] = {
    {0, "not set!"}, {1, "CorvelCard"}, {2, "MicroChannel"},     {3, "Kx8D"},
    {4, "CCM"},      {5, "MC-CCM"},     {6, "SpanCCM"},          {7, "QLX"},
    {8, "PCI"},      {9, "VME"},        {kTableEnd, "unknown!"},
};

// Type 5 has no entry of its own; the end entry and the fallback in id_name_of both read "type".
const TableEntry IdName[] = {
    {0, "???"},  {1, "port"}, {2, "slot"},   {3, "addr"}, {4, "port"},
    {6, "port"}, {7, "ID"},   {8, "PCI ID"}, {9, "slot"}, {kTableEnd, "type"},
};

namespace {
int BoardPtr = 0;  // the walks' cursor: index of the next record to look at

// The cursor is moved past a record before it is returned. With three boards of which the second
// has failed, the good walk returns BoardData[0] and leaves the cursor at 1, then returns
// BoardData[2] and leaves it at 3, where index 0 ends it. The cursor stays there, so a further
// Next call returns null again.
template <class Pred> BoardRecord *walk_from(int start, Pred keep) {
    for (BoardPtr = start; BoardData[BoardPtr].index != 0; ++BoardPtr) {
        if (keep(BoardData[BoardPtr]))
            return &BoardData[BoardPtr++];
    }
    return nullptr;
}

bool any(const BoardRecord &) { return true; }
bool good(const BoardRecord &b) { return b.error_code == 0; }
// Stricter than isBaseBoard: a second base board is left out too, so this walk yields the boards
// isFirstBaseBoard accepts.
bool base(const BoardRecord &b) { return !b.base_board && !b.first_base_board; }
}  // namespace

const char *DevTypeName(uint32_t type) {
    // The clamp comes before the cast because a plain cast would drop the high bits: 0x10001 would
    // become 1 and show as "CorvelCard".
    const char *t = FindTableEntry(DevName, static_cast<uint16_t>(type > 0xFFFE ? 0xFFFE : type));
    return t ? t : "unknown!";
}

static const char *id_name_of(uint32_t type) {
    const char *t = FindTableEntry(IdName, static_cast<uint16_t>(type > 0xFFFE ? 0xFFFE : type));
    return t ? t : "type";
}

void FreeBoardNameLists(BoardRecord *b) {
    FreeNameList(&b->extra_names);
    FreeNameList(&b->fwl_features);
    FreeNameList(&b->parm_features);
    FreeNameList(&b->parm_files);
}

// The lists go first, since the memset wipes the only pointers the records hold to them.
void InitializeBoardRecords() {
    for (BoardRecord &b : BoardData)
        FreeBoardNameLists(&b);
    std::memset(BoardData, 0, sizeof BoardData);
    NumBoards = 0;
    BoardPtr = 0;
}

BoardRecord *AllocateNewBoard() {
    if (NumBoards >= kMaxBoards) {
        Logger("\nERROR: Maximum board count exceeded\n");
        return nullptr;
    }
    BoardRecord *b = &BoardData[NumBoards];
    std::memset(b, 0, sizeof *b);
    ++NumBoards;
    // 0xFFFF stands for an id not yet given; FindBoardRecord(0xFFFF) returns the first record
    // still in that state.
    b->board_id = 0xFFFF;
    b->port = 0xFFFF;
    // Taken after the increment, so the first board gets 1 and 0 stays free as the end mark.
    b->index = static_cast<uint16_t>(NumBoards);
    b->base_time_slot = 1;
    b->device_type = kDevNotSet;
    b->boot_pass = 1;
    b->board_name = "";
    b->id_name = "";
    put_u32le(b->boot_command, bootcmd::kDefMask, 0xFFFFFFFF);
    // Renews the end mark behind the new record. For the 128th board this is BoardData[128], the
    // reason the array has one element more than kMaxBoards.
    std::memset(&BoardData[NumBoards], 0, sizeof(BoardRecord));
    return b;
}

void DeallocateBoard() {
    if (NumBoards == 0)
        return;
    // Lowered first, so that it now indexes the last used record; clearing that one makes it the
    // new end mark.
    --NumBoards;
    FreeBoardNameLists(&BoardData[NumBoards]);
    std::memset(&BoardData[NumBoards], 0, sizeof(BoardRecord));
}

int GetNumBoards() { return NumBoards; }

BoardRecord *FindBoardRecord(uint16_t id) {
    for (int i = 0; BoardData[i].index != 0; ++i)
        if (BoardData[i].board_id == id)
            return &BoardData[i];
    return nullptr;
}

BoardRecord *FindBoardByType(uint32_t type, uint16_t id, uint16_t bus, uint16_t slot) {
    for (int i = 0; BoardData[i].index != 0; ++i) {
        const BoardRecord &b = BoardData[i];
        if (b.device_type != type || b.board_id != id)
            continue;
        // Bus and slot count for PCI boards only; for the other types the id alone decides and
        // both arguments are ignored.
        if (type == kDevPci && (b.slot != slot || b.pci_bus != bus))
            continue;
        return &BoardData[i];
    }
    return nullptr;
}

BoardRecord *GetFirstBoard() { return walk_from(0, any); }
BoardRecord *GetNextBoard() { return walk_from(BoardPtr, any); }
BoardRecord *GetFirstGoodBoard() { return walk_from(0, good); }
BoardRecord *GetNextGoodBoard() { return walk_from(BoardPtr, good); }
BoardRecord *GetFirstBaseBoard() { return walk_from(0, base); }
BoardRecord *GetNextBaseBoard() { return walk_from(BoardPtr, base); }

// Types without a mode of their own here leave download_mode as it was, and an unknown type
// returns before the record is changed.
void SetBoardType(BoardRecord *board, uint32_t type) {
    switch (type) {
    case kDevNotSet: break;
    case kDevPortMapped:
    case kDevMicroChannel:
    case kDevFourChannel:
    case kDevQlx:
    case kDevPci: board->download_mode = kModeSharedMemory; break;
    case kDevCcm:
    case kDevTrunkCcm: board->download_mode = kModePortProtocol; break;
    case kDevMicroChannelCcm:
    case kDevVme: break;
    default: Logger("\nERROR: Internal FIRMPUSH error - bad device type\n"); return;
    }
    board->device_type = type;
    board->id_name = id_name_of(type);
}

void DisplayBoardRecord(const BoardRecord *b) {
    if (!DebugEnabled(DBIT(3)) || !b || b->index == 0)
        return;
    Logger("\nBoard %d: type = %s; dnldmode = %d; %s %x;", b->index, DevTypeName(b->device_type), b->download_mode,
           b->id_name, b->board_id);
    // The literal 0 after the number multiplies the segment by 16: 0xD000 is shown as D0000.
    if (b->download_mode == kModeSharedMemory && b->device_type != kDevFourChannel)
        Logger(" address %04lX0;", static_cast<unsigned long>(b->segment_address));
    Logger(" pass %d; irq %d\n", static_cast<int>(b->runtime_pass), b->interrupt);
    Logger("          flags = %08lX, FWL file: \"%s\"", static_cast<unsigned long>(b->flags), b->firmware_file);
    if (b->isdn_protocol[0])
        Logger("  ISDN: \"%s\"", b->isdn_protocol);
    Logger("\n          feature selection mask = %08lX; feature default mask = %08lX\n",
           static_cast<unsigned long>(get_u32le(b->boot_command, bootcmd::kFeatMask)),
           static_cast<unsigned long>(get_u32le(b->boot_command, bootcmd::kDefMask)));
    if (b->flags & 0x2)
        Logger("          This is an HP board\n");
    if (b->bri_station_mask)
        Logger("          BRI Network Station Mask = %04X", b->bri_station_mask);
    Logger("\n");
}

// True for a second base board as well. These tests all give false for null, so a false result
// here does not prove a daughterboard.
bool isBaseBoard(const BoardRecord *b) { return b && !b->base_board; }
bool isDaughterBoard(const BoardRecord *b) { return b && b->base_board; }
bool isFirstBaseBoard(const BoardRecord *b) { return isBaseBoard(b) && !b->first_base_board; }
bool isSecondBaseBoard(const BoardRecord *b) { return isBaseBoard(b) && b->first_base_board; }
// The left test must come first, as it ensures b and its base_board link are non-null before the
// link is followed.
bool isSecondDaughterBoard(const BoardRecord *b) { return isDaughterBoard(b) && isSecondBaseBoard(b->base_board); }
bool hasDaughterBoard(const BoardRecord *b) { return b && b->daughterboard; }
bool hasSecondBaseBoard(const BoardRecord *b) { return b && b->second_base_board; }
