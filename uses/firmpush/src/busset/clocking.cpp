// Which board drives the bus clock: the board the operator named, or the
// first of a board with its clocking already set, the smallest-id board with
// a network interface, the smallest-id bus-link board and the smallest-id
// board that can provide clocking; and the clock-source conversions.
#include "fp_busset.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "kvbytes.h"

namespace {
constexpr uint16_t kNoClockMaster = 0xFFF0, kNoneGiven = 0xFFFF;
constexpr uint16_t kErrCannotBeMaster = 34;

struct Candidate {
    BoardRecord *board = nullptr;
    const char *reason = nullptr;
};

void note_smallest(Candidate &c, BoardRecord *b, const char *reason) {
    if (!c.board || b->board_id < c.board->board_id)
        c = {b, reason};
}
}  // namespace

uint8_t TDbusClockSource2PrimaryMasterClockSource(uint8_t clocking) {
    return clocking == kClkIndependent ? 1 : clocking == kClkLoop ? 2 : 0;
}

uint8_t PrimaryMasterClockSource2TDbusClockSource(uint8_t source) {
    return source == 1 ? kClkIndependent : source == 2 ? kClkLoop : 0;
}

// Two trunk boards (by product id, without the bus bits above it) cannot
// drive the clock before hardware revision 1.
int IsNoClockMasterBoard(const BoardRecord *b) {
    const uint32_t id = b->product_id & 0xFFFFF;
    return (id == 0x482 || id == 0x484) && kvrn::get_u16le(b->status_copy, statusarea::kHwRevision) != 1 ? 1 : 0;
}

void DetermineTDbusClocking() {
    const uint16_t wanted = GetPrimaryMaster();
    if (wanted == kNoClockMaster)
        return;
    Candidate set, network, xlink, capable, chosen;
    bool capable_is_fallback = false, user_board_seen = false;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (LeaveKindlerRunning)
            SetModeType(b, PFlagIsSet(b, 1) ? kModStandalone : kModTdBus);
        if (!IsEitherTDBusOrCTBus(b))
            continue;
        if (wanted != kNoneGiven) {
            if (b->board_id != wanted)
                continue;
            user_board_seen = true;
            if (IsNoClockMasterBoard(b)) {
                Logger("\nERROR: Board %X: this revision of the %s cannot be TDM bus clock master\n", b->board_id,
                       b->board_name ? b->board_name : "board");
                handle_error(b, kErrCannotBeMaster, 0);
            } else {
                chosen = {b, "board selected by user"};
            }
            break;
        }
        const uint8_t clk = b->boot_command[bootcmd::kClk];
        if (clk == kClkIndependent || clk == kClkLoop) {
            set = {b, "a board with clocking already set"};
            break;
        }
        if (PFlagIsSet(b, 128))
            note_smallest(network, b, "smallest id board with a network interface");
        if (PFlagIsSet(b, 512))
            note_smallest(xlink, b, "smallest id XLINK board found");
        if (PFlagIsSet(b, 64)) {
            // A board that cannot be master stands in only until a board
            // that can is met, and never replaces one noted before.
            const bool can = !IsNoClockMasterBoard(b);
            if (!capable.board) {
                capable = {b, "smallest id board that can provide clocking"};
                capable_is_fallback = !can;
            } else if (can && (capable_is_fallback || b->board_id < capable.board->board_id)) {
                capable = {b, "smallest id board that can provide clocking"};
                capable_is_fallback = false;
            }
        }
    }
    if (wanted == kNoneGiven) {
        for (const Candidate *c : {&set, &network, &xlink, &capable})
            if (c->board) {
                chosen = *c;
                break;
            }
    } else if (!user_board_seen) {
        Logger("\nWARNING: Board chosen to be TDM bus clock master (id %x) is not being downloaded\n", wanted);
    }
    if (!chosen.board)
        return;
    if (DebugEnabled(DBIT(3)))
        Logger("\nSelecting %s (board %X) as TDbus Clock Master", chosen.reason, chosen.board->board_id);
    chosen.board->second_flags |= kSecondClockMaster;
    if (PFlagIsSet(chosen.board, 512))
        chosen.board->extension_pass = chosen.board->runtime_pass = 2;
}
