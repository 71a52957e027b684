// The board records, the dialogue values, the defaults per board kind, the
// running defaults that advance with each answer and the default texts.
#include <cstdio>
#include <cstring>

#include "bp_records.h"

// Holds the state shared by the questions, the summary and the section text: the board records,
// the chosen interrupts and addresses, and the defaults offered for each question. GetIntDefault
// takes a value either from the running defaults, which SetIntDefault moves on after an answer, or
// from the row of the board's code in board_defaults. GetDefaultString then turns the value into
// text. ResetIntDefaults restores the running values and clears the XLINK clock choice, while
// ClearBoardRecords resets the records and leaves PhysBoards alone.
CfgBoard Board[kMaxBoards + 1];
int PhysBoards = 0;
// Zero means not chosen yet, and column_value then falls back on the row of the board's code.
uint32_t HdwIrq = 0, NetIrq = 0, PgmIrq = 0, PgmAddr = 0;
int SelectedBustype = 0;
uint32_t TDBusEncoding = 0;
uint32_t XlinkClockMode = 0, XlinkClockRef = 0;
bool InstallMode = false, Comptb = false, needBackupFile = true, needHdwIrq = false, NewFile = false, ExistPci = false,
     ParmFilesShown = false;

// The loop includes the extra record at index kMaxBoards. Numbers count from 1, and port_id starts
// as kNone because 0 is a valid board ID; while it stays kNone, GetBrdSectionStr names the board
// by its address.
void ClearBoardRecords() {
    for (int i = 0; i <= kMaxBoards; ++i) {
        Board[i] = CfgBoard{};
        Board[i].number = static_cast<uint32_t>(i + 1);
        Board[i].port_id = kNone;
    }
}

constexpr uint32_t N = kNone;
// One row per board code, matched as a whole, with N where a column has no default. The row with
// code 0 ends the scan.
const BoardDefaults board_defaults[] = {{0x200027, 3, 1, 1, 1, 1, 0xD0000, 0},
                                        {0x27, 3, 1, 1, 1, N, 0xD0000, 0},
                                        {0x400027, 3, 1, 1, 1, 1, 0xD0000, 0},
                                        {0x800027, 3, 1, 1, 1, 1, 0xD0000, 0},
                                        {0x2A0, 3, N, 1, 1, N, 0xD0000, 0},
                                        {0x543825C, 5, 1, 3, 4, N, 0xD8000, 0},
                                        {0x1002008, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0x22008, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0x26000, 5, 1, 3, 1, N, 0xD8000, 7},
                                        {0x20158, 5, 1, 3, 4, 0, 0xD8000, 0},
                                        {0x2120058, 5, 1, 3, 3, 0, 0xD8000, 0},
                                        {0x2100058, 5, 1, 3, 3, 0, 0xD8000, 0},
                                        {0x22108, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0x122008, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0x80122008, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0x82120058, 5, 1, 3, 3, 0, 0xD8000, 0},
                                        {0x2520058, 5, 1, 3, 2, 1, 0xD8000, 0},
                                        {0x198C00, 7, N, 3, 4, N, N, 0},
                                        {0x110C00, 7, N, 2, 3, N, N, 0},
                                        {0x150C00, 7, N, 2, 3, N, N, 0},
                                        {0x100C00, 7, N, 2, 4, N, N, 0},
                                        {0xE00, 7, N, 4, N, N, N, 0},
                                        {0x28158, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0x28258, 5, 1, 3, 2, 1, 0xD8000, 0},
                                        {0x28358, 5, 1, 3, 2, 1, 0xD8000, 0},
                                        {0x2A008, 5, 1, 3, 2, 1, 0xD8000, 0},
                                        {0x2A108, 5, 1, 3, 2, 1, 0xD8000, 0},
                                        {0x60008258, 5, 1, 3, 1, N, 0xD8000, 0},
                                        {0, 0, 0, 0, 0, 0, 0, 0}};

namespace {
// These values are shared across board codes, so the next board is offered what follows from the
// last answer.
struct Running {
    uint32_t locator_id, corvel_port, ccm_port, dvoice_addr, corvel_addr, encoding, zkm_slots;
};
// The same starting values are repeated in the reset branch of ManageIntDefault, so change both
// together. Encoding 1 and 24 time slots belong together.
Running run{0, 0x340, 0x320, 0xD0000, 0xD0000, 1, 24};

const BoardDefaults *defaults_of(uint32_t code) {
    for (const BoardDefaults *d = board_defaults; d->code; ++d)
        if (d->code == code)
            return d;
    return nullptr;
}

// The flag tells the caller whether the id belongs to this group; if not, the lookup goes on to
// the board's row.
uint32_t running_value(uint32_t id, bool &found) {
    found = true;
    switch (id) {
    case 0x8:
    case 0x108:
    case 0x2000008: return run.locator_id;
    case 0x1: return run.corvel_port;
    case 0x800: return run.ccm_port;
    case 0x80: return run.dvoice_addr;
    case 0x2: return run.corvel_addr;
    case 0x20000: return run.encoding;
    case 0x4000000: return run.zkm_slots;
    default: found = false; return kNone;
    }
}

// An interrupt or memory address already chosen outranks the row, so later boards are offered the
// same one: with HdwIrq at 5, a row holding 3 still gives 5.
uint32_t column_value(const BoardDefaults &d, uint32_t id) {
    switch (id) {
    case 0x20:
    case 0x220: return HdwIrq ? HdwIrq : d.irq;
    case 0x40:
    case 0x240: return PgmIrq ? PgmIrq : d.irq;
    case 0x400:
    case 0x600: return NetIrq ? NetIrq : d.irq;
    case 0x4: return d.base_slot;
    case 0x8000:
    case 0x8100:
    case 0x88000:
    case 0x1008000:
    case 0x2008000: return d.module_type;
    case 0x10000:
    case 0x90000:
    case 0x410000:
    case 0x2010000:
    case 0x2410000: return d.clock_source;
    case 0x200000: return d.front_end;
    case 0x10:
    case 0x110:
    case 0x2000010: return PgmAddr ? PgmAddr : d.address;
    case 0x4000: return d.pbx_type;
    // The XLINK defaults are the same for each row: mode 2 is SLAVE and reference 3 is
    // XLINKBUS_CLOCK in the value lists.
    case 0x20000000: return 2;
    case 0x40000000: return 3;
    default: return kNone;
    }
}

// Repeats the module type ids of column_value, as is_clock_id repeats the clock source ids. An id
// added in only one place would have a default number without a text, or the reverse.
bool is_module_type_id(uint32_t id) {
    switch (id) {
    case 0x8000:
    case 0x8100:
    case 0x88000:
    case 0x1008000:
    case 0x2008000: return true;
    default: return false;
    }
}
bool is_clock_id(uint32_t id) {
    switch (id) {
    case 0x10000:
    case 0x90000:
    case 0x410000:
    case 0x2010000:
    case 0x2410000: return true;
    default: return false;
    }
}
}  // namespace

// One function does three jobs by operation: negative resets, 1 records an answer and anything
// else reads a default. All three work on the same running values.
uint32_t ManageIntDefault(uint32_t code, uint32_t id, uint32_t v, int operation) {
    if (operation < 0) {
        run = Running{0, 0x340, 0x320, 0xD0000, 0xD0000, 1, 24};
        XlinkClockMode = XlinkClockRef = 0;
        return 0;
    }
    if (operation == 1) {
        switch (id) {
        // Each answer prepares the offer for the next board: port 0x340 leads to 0x344 and,
        // further down, ID 3 to 4, address 0xD0000 to 0xD2000 and port 0x320 to 0x328.
        case 0x1: run.corvel_port = v + 4; break;
        // Not advanced, so the next card is offered the same address; BuildSections lists a shared
        // one only once.
        case 0x2: run.corvel_addr = v; break;
        case 0x8:
        case 0x108:
        case 0x2000008: run.locator_id = v + 1; break;
        case 0x80: run.dvoice_addr = v + 0x2000; break;
        case 0x800: run.ccm_port = v + 8; break;
        case 0x20000:
            // Encoding and time slots move as a pair, 1 with 24 and 2 with 32, whichever of the
            // two was answered. Any other value changes its own field only.
            run.encoding = v;
            if (v == 1)
                run.zkm_slots = 24;
            else if (v == 2)
                run.zkm_slots = 32;
            break;
        case 0x4000000:
            run.zkm_slots = v;
            if (v == 24)
                run.encoding = 1;
            else if (v == 32)
                run.encoding = 2;
            break;
        default: break;
        }
        return 0;
    }
    // The 0x8000000 bit only picks another value list for a question, so it is dropped and both
    // variants share one default.
    const uint32_t q = id & ~0x8000000u;
    // Every remaining bit must be set in the board code. For code 0x27, id 0x20 passes and id 0x8
    // gives kNone.
    if (q & ~code)
        return kNone;
    bool found = false;
    // Running values are tried first, so these ids get a default even for a code without a row in
    // board_defaults.
    const uint32_t r = running_value(q, found);
    if (found)
        return r;
    const BoardDefaults *d = defaults_of(code);
    return d ? column_value(*d, q) : kNone;
}

uint32_t GetIntDefault(uint32_t code, uint32_t id) { return ManageIntDefault(code, id, 0, 0); }
void SetIntDefault(uint32_t id, uint32_t value) { ManageIntDefault(0, id, value, 1); }
void ResetIntDefaults() { ManageIntDefault(0, 0, 0, -1); }

// The text sits in one static buffer that the next call overwrites, so use or copy it before
// asking again. Null means there is no default to show.
const char *GetDefaultString(uint32_t id, uint32_t value) {
    static char text[64];
    if (value == kNone)
        return nullptr;
    const uint32_t q = id & ~0x8000000u;
    switch (q) {
    case 0x1:
    case 0x8:
    case 0x108:
    case 0x800:
    case 0x2000008:
    case 0x2:
    case 0x10:
    case 0x80:
    case 0x110:
    // Ports, IDs and addresses appear in hex without a prefix, in keeping with the "%lx" format of
    // their questions: 0xD0000 becomes "D0000". The next group is decimal.
    case 0x2000010: std::snprintf(text, sizeof text, "%X", value); return text;
    case 0x4:
    case 0x20:
    case 0x40:
    case 0x220:
    case 0x240:
    case 0x400:
    case 0x600:
    case 0x4000000: std::snprintf(text, sizeof text, "%d", static_cast<int>(value)); return text;
    case 0x4000: std::snprintf(text, sizeof text, "%s", GetTableString(PBXTypeName, value)); return text;
    case 0x20000: std::snprintf(text, sizeof text, "%s", value == 1 ? "U-Law" : value == 2 ? "A-Law" : ""); return text;
    case 0x200000:
        if (value > 1)
            return nullptr;
        std::snprintf(text, sizeof text, "%s", value == 1 ? "Y" : "N");
        return text;
    case 0x20000000: std::snprintf(text, sizeof text, "%s", GetTableString(XLINKClkModetype, value)); return text;
    case 0x40000000: std::snprintf(text, sizeof text, "%s", GetTableString(XLINKClkReftype, value)); return text;
    default: break;
    }
    if (is_module_type_id(q)) {
        std::snprintf(text, sizeof text, "%s", value == 3 ? "TDBUS" : value == 5 ? "STANDALONE" : "");
        return text;
    }
    if (is_clock_id(q)) {
        std::snprintf(text, sizeof text, "%s", GetTableString(ClocksrcName, value));
        return text;
    }
    return nullptr;
}
