// Records of the locator boards that answered, and of the basic-rate
// boards among them and among the PCI boards: the register test that tells a
// basic-rate PCI board, and the record a basic-rate board is given from its
// boot loader's status area.
#include "fp_busset.h"
#include "fp_discovery.h"
#include "fp_mailbox.h"
#include "fp_product.h"
#include "fp_qlx.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "kvbytes.h"

namespace {
// Scans the ids for locator boards, creates or fills a record for each installed one, and turns
// basic-rate boards into BRI records. Locator boards take two steps: FindQlxBoards makes the
// records, then InitializeBriScRecords converts those that are basic-rate. PCI boards are tested
// with PCI_BriCheck and then converted by SetupPciBriRecord. Both paths end in make_bri_record,
// which reads the line count from the copied status area.
constexpr uint16_t kErrNoAddress = 35, kErrBadBri = 36, kErrMissing = 8;
// The two bits removed, 0x200 and 0x400, are ones CreateNewQlxBoardRecord sets on new records.
// InitializeSRAMPointers accepts 0x40 as well as 0x200, so a converted board still gets its boot
// area.
constexpr uint32_t kFlagBri = 0x40, kFlagsNotBri = 0x600;
constexpr uint32_t kBriRegisterAt = 0xD0;

// Lines of a basic-rate board by bits 6 and 7 of its hardware flags (0:
// left as they are).
constexpr uint16_t kPciLines[4] = {16, 8, 12, 4}, kQlxLines[4] = {16, 8, 0, 0};

void make_bri_record(BoardRecord *b, uint32_t class_code, const uint16_t *lines) {
    // Comes first because the line count below is taken from status_copy.
    ReadKindlerStatusArea(b);
    b->flags = (b->flags | kFlagBri) & ~kFlagsNotBri;
    b->class_code = class_code;
    b->boot_command[bootcmd::kIsd] = 2;
    SetModeType(b, ChooseTDBusOrCTBus(b));
    kvrn::put_u16le(b->technology, tech::kClass, 12);
    // Flags of 0x80 give index 2: a PCI board gets 12 lines and 24 channels, while a locator board
    // finds 0 and keeps its earlier figures.
    if (const uint16_t n = lines[(b->status_copy[statusarea::kHwFlags] >> 6) & 3]) {
        kvrn::put_u16le(b->technology, tech::kVboards, n);
        kvrn::put_u16le(b->technology, tech::kChannels, static_cast<uint16_t>(2 * n));
    }
    b->technology[tech::kFeatCount] = 0;
    GetBoardName(b, 0);
    DisplayBoardRecord(b);
}
}  // namespace

// Returns 1 only for types 1651 to 1653 that pass the register test. The address is checked before
// the type, so a board without one is reported whatever its type.
int PCI_BriCheck(BoardRecord *b) {
    if (b->memory_base == 0) {
        handle_error(b, kErrNoAddress, 0);
        return 0;
    }
    if (b->pci_device_type < 1651 || b->pci_device_type > 1653)
        return 0;
    DisableOverlappingSRAM(b);
    if (!BriRegisterTest(b->memory_base + kBriRegisterAt)) {
        handle_error(b, kErrBadBri, 0);
        return 0;
    }
    return 1;
}

void SetupPciBriRecord(BoardRecord *b) {
    if (DebugEnabled(DBIT(3)))
        Logger("\nBoard at ID %X identified as a BRI board", b->board_id);
    // Fills boot_area and control_area for the good boards before the status area is read.
    InitializeSRAMPointers();
    make_bri_record(b, 0x107001, kPciLines);
}

// Returns the locator's count, or -1 as soon as a configured board is missing and may not be
// ignored; higher ids are then left unprocessed.
int FindQlxBoards(int *found_configured, int *found_unconfigured) {
    *found_configured = *found_unconfigured = 0;
    if (GetMaxQlxMemSize() == 2)
        QLX_Disable32kCheck(1);
    uint16_t ids[kMaxBoards];
    const int n = QLX_FindBoards(ids);
    for (uint16_t id = 0; id < kMaxBoards; ++id) {
        if (BoardExcluded(id))
            continue;
        BoardRecord *rec = FindBoardByType(kDevQlx, id, 0, 0);
        if (QLX_IsInstalled(id)) {
            ++*(rec ? found_configured : found_unconfigured);
            uint32_t flags = QLX_HasDaughterboard(id) ? kNewRecDaughterboard : 0;
            if (QLX_Properties(id) & kQlxDualSecond)
                flags |= kNewRecSecondBase;
            // An 8K board has one segment and other boards four, which decides the class code and
            // whether the record has several virtual boards.
            CreateNewQlxBoardRecord(rec, id, id, QLX_Is8KBoard(id) ? 1 : 4, flags, 0, 0);
        } else if (rec && rec->error_code == 0) {
            if (GetIgnoreMissingBoards(rec) != 1) {
                Logger("\nWCQ%04d: Error locating board ID %X at address %04X0\n", kErrMissing, id,
                       QLX_GetLocatedSegment());
                return -1;
            }
            // 255 marks the missing board as ignored, and the scan goes on.
            rec->error_code = 255;
        }
    }
    if (n == 0)
        ResetQlxSegment();
    return n;
}

// Needs the records made by FindQlxBoards; an installed board without one is skipped. Unlike
// SetupPciBriRecord, it does not set the boot area pointers itself.
void InitializeBriScRecords() {
    for (uint16_t id = 0; id < kMaxBoards; ++id) {
        if (BoardExcluded(id) || !QLX_IsInstalled(id) || !QLX_IsBriBoard(id))
            continue;
        BoardRecord *b = FindBoardByType(kDevQlx, id, 0, 0);
        if (!b)
            continue;
        make_bri_record(b, 0x7001, kQlxLines);
        // The product id is read from the status copy, so this has to follow make_bri_record,
        // which fetches it.
        b->product_id = kvrn::get_u32le(b->status_copy, statusarea::kProductId);
    }
}
