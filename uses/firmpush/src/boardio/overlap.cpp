// The overlap list: shared-memory boards whose windows share an 8K slot of
// the ISA hole take turns, each access first swapping its board's window in.
#include "fp_boardio.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_seams.h"

namespace {
// Covers segments 0xA000 to 0xFFFF in 8K steps; the last valid segment, 0xFE00, falls in slot 47.
constexpr int kSlots = 48;
constexpr uint32_t kFirstSegment = 0xA000, kLastSegment = 0xFE00;
BoardRecord *FbamBoard[kMaxBoards];
int NumFbamBoards = 0;

// Segment 0xC800 gives (0xC8 - 0xA0) / 2 = 20. A segment below 0xA000 would wrap around in the
// unsigned subtraction, so the range must be checked first.
int slot_of(uint32_t segment) { return static_cast<int>((segment / 256 - 0xA0) / 2); }
}  // namespace

void ResetOverlapState() { NumFbamBoards = 0; }

void HandleOverlap(BoardRecord *board) {
    if (board->flags & 0x80)
        return;
    // Marked before the type is tested, so a board that conflicts in several slots is listed, or
    // reported as impossible to overlap, only once.
    board->flags |= 0x80;
    if (board->device_type != kDevPortMapped && board->device_type != kDevQlx) {
        if (DebugEnabled(DBIT(11)))
            Logger("\nBoard %x cannot be overlapped", board->board_id);
        return;
    }
    if (NumFbamBoards < kMaxBoards)
        FbamBoard[NumFbamBoards++] = board;
    DisableSharedRAM(board);
    Logger("\nBoard %x added to overlapping list", board->board_id);
}

// Gives each 8K slot to the first good shared-memory board that claims it and passes both parties
// to HandleOverlap when another claims it too. The first holder keeps the slot, so a third board
// is compared with the first, not the second. PCI boards and Micro Channel machines take no part.
void CreatePortList() {
    if (MicroChannelMachine)
        return;
    BoardRecord *held[kSlots] = {};
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (b->download_mode != kModeSharedMemory || b->device_type == kDevPci)
            continue;
        for (int i = 0; i < b->segment_count && i < 4; ++i) {
            const uint32_t seg = b->segment_list[i];
            int slot = 0;
            if (seg < kFirstSegment || seg > kLastSegment)
                Logger("\nBoard %x: Segment %d - bad address 0x%lX0", b->board_id, i, static_cast<unsigned long>(seg));
            else
                slot = slot_of(seg);
            // A board may claim the same slot twice through its own segments; that is no conflict.
            if (held[slot] && held[slot] != b) {
                if (DebugEnabled(DBIT(11)))
                    Logger("\nBoards %x and %x conflict at segment %X000", held[slot]->board_id, b->board_id,
                           static_cast<unsigned>((kFirstSegment + static_cast<uint32_t>(slot) * 0x200) / 16));
                HandleOverlap(held[slot]);
                HandleOverlap(b);
            } else {
                held[slot] = b;
            }
        }
    }
    if (DebugEnabled(DBIT(11))) {
        Logger("\n%d Boards in FBAM list:", NumFbamBoards);
        for (int i = 0; i < NumFbamBoards; ++i)
            Logger(" %X", FbamBoard[i]->port);
    }
}

// Maps out only the port-mapped boards on the list; the locator boards there are not touched.
void DisableFbamBoards() {
    for (int i = 0; i < NumFbamBoards; ++i)
        if (FbamBoard[i]->device_type == kDevPortMapped && FbamBoard[i]->download_mode == kModeSharedMemory)
            CVCD_MapBoardOut(FbamBoard[i]->port);
}
