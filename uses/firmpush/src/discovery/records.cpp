// Board records of found shared-memory boards: creating or filling a record
// for a located or PCI board, linking a second base board to its first,
// the daughterboard record of a base board, and the window pointers.
#include <cstring>

#include "fp_busset.h"
#include "fp_config.h"
#include "fp_discovery.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "kvbytes.h"

namespace {

// Turns found boards into complete records and derives their memory windows.
// CreateNewQlxBoardRecord takes a configured or new record, sets its type, port and windows, then
// links a second base board and adds a daughterboard where the flags ask for it. PCI callers
// overwrite the addresses afterwards and create the daughterboard then. InitializeSRAMPointers
// runs later, once the windows are known, to place the boot and control areas.
constexpr uint32_t kFlagSeveralVboards = 0x8, kFlagDaughterboardRec = 0x20, kFlagSharedWindow = 0x80,
                   kFlagRedownload = 0x100, kFlagBootLoader = 0x200, kFlagFeatureChecks = 0x400,
                   kFlagHasDaughterboard = 0x800;
constexpr uint32_t kParmSecondBoard = 16;
constexpr uint16_t kSecondExcluded = 0x200, kSecondHasDaughterboard = 0x1000;

// Second base board: link both ways and take from the first base board what
// this record lacks; an excluded first base board excludes this one too.
void link_second_base(BoardRecord *rec, BoardRecord *first) {
    // Both directions are set, so either record leads to the other.
    rec->first_base_board = first;
    first->second_base_board = rec;
    if (rec->boot_command[bootcmd::kEnc] == 0)
        rec->boot_command[bootcmd::kEnc] = first->boot_command[bootcmd::kEnc];
    std::memcpy(rec->device_map_name, first->device_map_name, sizeof rec->device_map_name);
    // The list is copied, not shared, so changing one board's names leaves the other's alone. A
    // list configured for this board is kept.
    if (!rec->extra_names)
        rec->extra_names = NameListCopy(first->extra_names, 0);
    if (!rec->fwl_features)
        rec->fwl_features = NameListCopy(first->fwl_features, 0);
    CopyCountrySetting(rec, first);
    if (rec->firmware_file[0] == 0)
        std::memcpy(rec->firmware_file, first->firmware_file, sizeof rec->firmware_file);
    // Parameter files marked for the second board move to it; without any,
    // it takes a copy of the whole list.
    if (!rec->parm_files) {
        rec->parm_files = NL_SelectiveCopy(first->parm_files, kParmSecondBoard);
        if (rec->parm_files) {
            NL_SelectiveRemove(first->parm_files, kParmSecondBoard);
            // The daughterboard has its own copy of the list, made when its record was created, so
            // the moved files have to be removed there too.
            if (first->daughterboard)
                NL_SelectiveRemove(first->daughterboard->parm_files, kParmSecondBoard);
        } else {
            rec->parm_files = NameListCopy(first->parm_files, 0);
        }
    }
    if (BoardExcluded(first->board_id) || (first->second_flags & kSecondExcluded)) {
        // Exclusion is recorded in three places: the exclude list for checks by id, the flag for
        // boards linked later, and error code 255 for code that looks at the record alone.
        AddToExcludeList(rec->board_id);
        rec->second_flags |= kSecondExcluded;
        rec->error_code = 255;
    }
}

}  // namespace

// Overwrites four fields of the byte array, the first three as 16-bit little-endian values, and
// leaves the rest of the technology record as it was.
void SetTechnology(BoardRecord *board, uint16_t cls, uint16_t vboards, uint16_t channels, uint8_t features) {
    kvrn::put_u16le(board->technology, tech::kClass, cls);
    kvrn::put_u16le(board->technology, tech::kVboards, vboards);
    kvrn::put_u16le(board->technology, tech::kChannels, channels);
    board->technology[tech::kFeatCount] = features;
}

// Fills rec, or a newly allocated record when rec is null, and returns null only when allocation
// fails. Segments is 1 for a single-window board and more for one with several virtual boards.
BoardRecord *CreateNewQlxBoardRecord(BoardRecord *rec, uint16_t id, uint16_t port, uint8_t segments, uint32_t flags,
                                     uint16_t bus, uint16_t slot, BoardRecord *first_base) {
    const bool creating = rec == nullptr;
    if (creating && !(rec = AllocateNewBoard()))
        return nullptr;
    if (DebugEnabled(DBIT(4)))
        Logger("\n%s record for board at id #%x - board %d", creating ? "Creating" : "Filling in", id, rec->index);
    // A board marked for redownload keeps the pass numbers that MarkBoardForRedownload gave it;
    // resetting them would lose its place in the later pass.
    if (!(rec->flags & kFlagRedownload)) {
        rec->extension_pass = 3;
        rec->runtime_pass = 4;
    }
    rec->flags |= kFlagSharedWindow | kFlagBootLoader | kFlagFeatureChecks;
    rec->second_flags |= 0x1;
    rec->segment_count = segments;
    // This is the locator's segment; for a PCI board SetBoardData replaces it with the real
    // address.
    rec->segment_list[0] = GetQlxSegment();
    SetBoardType(rec, (flags & kNewRecPci) ? kDevPci : kDevQlx);
    if (segments > 1) {
        rec->class_code = 0x492;
        rec->flags |= kFlagSeveralVboards;
        // The flag is set only with several segments, and CreateDaughterboardRecord refuses a base
        // without it.
        if (flags & kNewRecDaughterboard)
            rec->flags |= kFlagHasDaughterboard;
    } else {
        rec->class_code = 0x2001;
    }
    rec->port = port;
    // A configured id is kept. The port above is replaced each time, as it follows the hardware.
    if (rec->board_id == 0xFFFF)
        rec->board_id = id;
    rec->pci_bus = bus;
    rec->slot = slot;
    WrapUpBoardConfigInfo(rec);
    GetAddressMap(rec);
    CreateSegmentPointers(rec);
    if (flags & kNewRecSecondBase) {
        // Masking with 15 turns the second board's id into the first's: 0x13 looks for board 3.
        if (!first_base)
            first_base = FindBoardByType(rec->device_type, static_cast<uint16_t>(id & 15), bus, slot);
        // For an id below 16 the mask changes nothing and the search can return this same record,
        // which must not be linked to itself.
        if (first_base && first_base != rec)
            link_second_base(rec, first_base);
    }
    // Follows the linking so that the daughterboard copies the names and files that the second
    // board has just taken over.
    if (flags & kNewRecDaughterboard)
        CreateDaughterboardRecord(rec);
    return rec;
}

// Makes the daughterboard record as a copy of its base and then replaces what must differ. The
// base has to be filled in first. A repeated call does nothing, because the record is then found
// by its id.
void CreateDaughterboardRecord(BoardRecord *base) {
    if (!(base->flags & kFlagHasDaughterboard))
        return;
    // The id comes from the base's port, not its configured id: port 3 gives 0x23, or 7 on a VME
    // board.
    const uint16_t id = static_cast<uint16_t>(base->port | (base->device_type == kDevVme ? 0x04 : 0x20));
    if (BoardExcluded(id) || FindBoardByType(base->device_type, id, base->pci_bus, base->slot))
        return;
    BoardRecord *db = AllocateNewBoard();
    if (!db)
        return;
    // The assignment below overwrites the whole record, including the index that AllocateNewBoard
    // gave it, so the index is saved and put back.
    const uint16_t index = db->index;
    *db = *base;
    db->index = index;
    db->segment_count = 4;
    SetTechnology(db, kvrn::get_u16le(base->technology, tech::kClass), 4, 16, base->technology[tech::kFeatCount]);
    // The copy also brought the base's links, which would tie the new record to the wrong
    // technology chain and boards; they are cleared or set again here and below.
    db->tech_next = nullptr;
    db->flags = (db->flags & ~kFlagHasDaughterboard) | kFlagDaughterboardRec;
    db->second_flags &= static_cast<uint16_t>(~kSecondHasDaughterboard);
    db->class_code = 0x504;
    db->base_board = base;
    db->daughterboard = nullptr;
    db->first_base_board = db->second_base_board = nullptr;
    base->daughterboard = db;
    db->port = db->board_id = id;
    // After the plain copy both records point at the same lists. Separate copies are needed
    // because link_second_base removes entries from the base's and the daughterboard's lists in
    // turn.
    db->extra_names = NameListCopy(base->extra_names, 0);
    db->fwl_features = NameListCopy(base->fwl_features, 0);
    db->parm_files = NameListCopy(base->parm_files, 0);
    db->parm_features = NameListCopy(base->parm_features, 0);
    db->file_block = nullptr;
    // A daughterboard of a base board off the TD and CT bus is a resource
    // module; it never drives a clock of its own.
    if (GetModeType(base) != 0 && !IsEitherTDBusOrCTBus(base))
        SetModeType(db, kModResource);
    db->boot_command[bootcmd::kClk] = 0;
    if (DebugEnabled(DBIT(4)))
        Logger("\nCreated record for daughterboard at id #%x - board %d", id, db->index);
    DisplayBoardRecord(db);
}

// Turns segments into addresses, 0xD000 becoming 0xD0000, and returns 0, or 1 on failure. PCI
// boards are left out because their list already holds addresses.
int CreateSegmentPointers(BoardRecord *board) {
    if (board->device_type == kDevPci)
        return 0;
    // A count of zero is treated as one, and no more than four windows are filled.
    const int n = board->segment_count ? board->segment_count : 1;
    for (int k = 0; k < n && k < 4; ++k) {
        board->vboard_windows[k] = board->segment_list[k] * 16;
        // A zero segment gives the board error 31 and ends the work before memory_base is set.
        if (board->vboard_windows[k] == 0) {
            Logger("\nERROR Board %x: Failed to generate address pointer for VB #%d at segment %lX\n", board->board_id,
                   k + 1, static_cast<unsigned long>(board->segment_list[k]));
            board->error_code = 31;
            return 1;
        }
    }
    board->memory_base = board->vboard_windows[0];
    if (DebugEnabled(DBIT(11))) {
        Logger("\nBoard %x: %d segment(s):", board->board_id, n);
        for (int k = 0; k < n && k < 4; ++k)
            Logger(" %04lx", static_cast<unsigned long>(board->segment_list[k]));
    }
    return 0;
}

void InitializeSRAMPointers() {
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        // Only boards with a boot loader or the basic-rate flag 0x40 get these areas.
        if (!(b->flags & (kFlagBootLoader | 0x40)))
            continue;
        const bool ccm =
            b->device_type == kDevCcm || b->device_type == kDevMicroChannelCcm || b->device_type == kDevTrunkCcm;
        const int last = (b->segment_count ? b->segment_count : 1) - 1;
        // The boot area is in the last window: a count of 4 uses index 3, a count of 0 or 1 index
        // 0, and larger counts are held at 3. CCM types use the memory base instead.
        b->boot_area = ccm ? b->memory_base : b->vboard_windows[last < 4 ? last : 3];
        b->control_area = b->boot_area + 0xEF;
    }
}
