// Board records created by the configuration: by shared-memory address
// (four-channel boards), by locator id, by I/O port, and by ranges of
// addresses and ports; the address rules every board address must meet.
#include "fp_config.h"
#include "handler_util.h"
#include "fp_settings.h"

namespace {
// Limits how far a range may reach above its low end. In steps of 4, ports 0x100 to 0x2FC are 127
// steps and pass, while 0x300 would be the 128th and is refused. Addresses 0x8000 to 0xFE00 are
// only 63 steps of 0x200.
constexpr int kMaxRangeSteps = 127;

// Reports a full board table itself, so callers only have to pass the null on.
BoardRecord *allocate_or_report() {
    BoardRecord *b = AllocateNewBoard();
    if (!b)
        cfg_error(0, "Too many boards configured");
    return b;
}
}  // namespace

// Returns the text of the first rule broken, or null for a good address. Segments count 16-byte
// units: 0x8000 is address 80000, 0x200 is 8K and 0x800 is 32K.
const char *CheckAddress(uint16_t segment, uint32_t device_type, uint32_t check32k) {
    if (device_type == kDevVme || device_type == kDevCcm)
        return "ADDR is not a valid parameter for this board";
    // Stricter than the 8K rule below: 0x8200 lies on an 8K boundary but leaves 0x200 here and is
    // refused, while 0x8800 passes.
    if (device_type == kDevQlx && check32k == 1 && segment % 0x800 != 0)
        return "Invalid TESSEL/HD address - must be on a 32K boundry";
    if (segment < 0x8000 || segment > 0xFE00)
        return "Address out of valid range (80000-FE000)";
    if (segment % 0x200 != 0)
        return "Address not on an 8K boundry";
    // QLX boards may share their one segment among themselves, but no other type may use it. Zero
    // means that no segment has been chosen yet.
    if (device_type != kDevQlx && GetQlxSegment() != 0 && segment == GetQlxSegment())
        return "Address cannot be shared with QLX or Tessel boards";
    if (device_type == kDevFourChannel && FindBoardRecord(segment))
        return "Duplicate address specified";
    return nullptr;
}

// Expects a segment that CheckAddress has accepted. It overwrites the flags instead of adding to
// them, so it belongs before any other flag is set.
void InitializeKx8DBoard(BoardRecord *board, uint16_t segment) {
    SetBoardType(board, kDevFourChannel);
    board->board_id = segment;
    board->segment_address = segment;
    board->class_code = 0x1001;
    board->segment_count = 1;
    board->extension_pass = 3;
    board->runtime_pass = 4;
    board->flags = 0x200;
    board->firmware_file[0] = '\0';
}

BoardRecord *CreateKx8DBoard(uint16_t segment) {
    // Checking before allocating means that a refused address uses up no record.
    if (const char *err = CheckAddress(segment, kDevFourChannel, 0)) {
        cfg_error_hex(0, err, segment);
        return nullptr;
    }
    BoardRecord *b = allocate_or_report();
    if (b)
        InitializeKx8DBoard(b, segment);
    return b;
}

// Ids run from 0 to 63. No search for an existing board is made here; section_board does that
// before it calls.
BoardRecord *CreateQlxBoard(uint16_t id) {
    if (id > 63) {
        cfg_error_hex(0, "Invalid ID", id);
        return nullptr;
    }
    BoardRecord *b = allocate_or_report();
    if (!b)
        return nullptr;
    SetBoardType(b, kDevQlx);
    b->flags = 0x400;
    b->class_code = 0x2001;
    b->board_id = id;
    b->port = id;
    return b;
}

BoardRecord *CreateIoPortBoard(uint16_t port, uint16_t kind) {
    if (kind != kDevPortMapped && kind != kDevCcm) {
        cfg_error(0, "Internal FIRMPUSH error: Incorrect board type");
        return nullptr;
    }
    // Port 0x304 is good for a port-mapped board but not for a CCM board, since it is a multiple
    // of 4 and not of 8.
    const unsigned align = kind == kDevPortMapped ? 4 : 8;
    if (port < 0x100 || port > 0x7FFF || port % align != 0) {
        cfg_error_hex(0, "Invalid I/O port address", port);
        return nullptr;
    }
    if (FindBoardRecord(port)) {
        cfg_error_hex(0, "Duplicate I/O port specified", port);
        return nullptr;
    }
    BoardRecord *b = allocate_or_report();
    if (!b)
        return nullptr;
    SetBoardType(b, kind);
    b->port = port;
    b->board_id = port;
    b->segment_count = 0;
    b->flags = 0x200;
    if (kind == kDevPortMapped) {
        b->class_code = 3;
        b->extension_pass = b->runtime_pass = 4;
    } else {
        b->class_code = 0x19101;
        b->extension_pass = b->runtime_pass = 2;
    }
    return b;
}

// Remembers the port as the low end of a possible range, with the kind that PortRange gives to the
// boards it creates.
void SetIoPortBoardType(uint16_t port, uint16_t kind) {
    LastIoPort = port;
    IoPortType = kind;
}

void SetLastSramAddress(uint16_t segment) { LastAddress = segment; }

namespace {
// The range action shared by port and address lists: reads the high end,
// checks it against the pending low end and creates a board for every step
// after the low end. Ports must be whole steps; both ranges are bounded.
template <class Create> int board_range(uint16_t &pending, unsigned step, bool whole_steps, Create create) {
    uint16_t high = 0;
    const int r = GetBoardIdentToken(&high);
    if (r != 0)
        return cfgh::result_of(r);
    // 0xFFFF marks that no low end is waiting, either because none was read or because an earlier
    // range has used it.
    if (pending == 0xFFFF)
        return cfg_fail_hex("Invalid placement of range", high);
    if (whole_steps && high % step != 0)
        return cfg_fail_hex("Invalid I/O port Address", high);
    if (high <= pending)
        return cfg_fail_hex("Right hand value less than left hand value", high);
    if ((high - pending) / step > kMaxRangeSteps)
        return cfg_fail_hex("Range too large", high);
    const uint16_t low = pending;
    // The low end is used up before any board is created, so a second range cannot start from the
    // same value.
    pending = 0xFFFF;
    // The counter is wider than 16 bits, so stepping past a high end near 0xFFFF cannot wrap round
    // and loop for ever. If a step fails, the boards already created remain.
    for (unsigned v = low + step; v <= high; v += step)
        if (!create(static_cast<uint16_t>(v)))
            return 1;
    return 0;
}
}  // namespace

int PortRange() {
    const uint16_t kind = IoPortType;
    return board_range(LastIoPort, kind == kDevPortMapped ? 4 : 8, true,
                       [kind](uint16_t port) { return CreateIoPortBoard(port, kind); });
}

// The high end need not be a whole step away: from 0xD000 to 0xD500 the boards are 0xD200 and
// 0xD400.
int AddressRange() { return board_range(LastAddress, 0x200, false, CreateKx8DBoard); }
