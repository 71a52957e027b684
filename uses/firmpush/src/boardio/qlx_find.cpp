// Finding the locator boards in the located window: which ids answer, the
// basic-rate check, the quick start that tells 8K from 32K boards, the
// dual-span and daughterboard properties, and the property queries.
#include "fp_boardio.h"
#include "fp_qlx.h"
#include "kvbytes.h"

int QLX_Irq14And15Avail = 1;

namespace {
// Ids 0 to 128 are valid indexes; larger ones are skipped in the search.
constexpr int kMaxIds = 129;
uint16_t FoundBoardList[kMaxIds];
int NumFoundBoards = 0;
uint32_t BoardProperties[kMaxIds];

const uint8_t TestProg[16] = {0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xC6, 0x06, 0x0E, 0x00, 0x55, 0xEB, 0xF9, 0, 0, 0, 0};
const TableEntry DebugProperty[] = {
    {0x1, "found"},          {0x2, "Kindler"},        {0x4, "BRI board"},
    {0x10, "8K of RAM"},     {0x20, "32K of RAM"},    {0x40, "ran Quickstart"},
    {0x100, "DualSpan 1st"}, {0x200, "DualSpan 2nd"}, {0x400, "has a daughterboard"},
    {kLTableEnd, nullptr},
};
constexpr uint32_t kBriRegister = 0xD0, kQuickStartAt = 0x1FF0, kQuickStartMark = 0x1FFE;
constexpr uint16_t k32kAligned = 0x7FF, kUpperTest = 0x600;
constexpr long kTenMs = 100;

uint8_t get(uint32_t offset) { return SRAM_ReadOneByte(QLX_LocatedAddress + offset); }
// True when the window starts on a 32K boundary: 0xD000 passes, while 0xD200 leaves 0x200 under
// the mask.
bool aligned_32k() { return (QLX_LocatedSegment & k32kAligned) == 0; }
// An id beyond the table has no properties, so the queries below accept any id.
uint32_t props(uint16_t id) { return id < kMaxIds ? BoardProperties[id] : 0; }
}  // namespace

void ResetQlxFound() {
    NumFoundBoards = 0;
    for (uint32_t &p : BoardProperties)
        p = 0;
    QLX_Irq14And15Avail = 1;
}

int QLX_TestSramEnabled(uint16_t id) {
    QLX_MapInBoard(id);
    return SRAM_MemoryTest(QLX_LocatedSegment, 0);
}

// Looks for a register in which only bits 2 and 3 hold what is written. If v is 0x0C, 0xFF is
// written next: plain RAM reads back 0xFF and fails, such a register still reads 0x0C and passes.
// On success bit 2 is left set.
int BriRegisterTest(uint32_t address) {
    SRAM_WriteOneByte(address, SRAM_ReadOneByte(address) & 0x0C);
    const uint8_t v = SRAM_ReadOneByte(address);
    SRAM_WriteOneByte(address, v | 0xF3);
    if (SRAM_ReadOneByte(address) != v)
        return 0;
    SRAM_WriteOneByte(address, v | 0x04);
    return 1;
}

int QLX_BriCheck(uint16_t id) {
    QLX_MapInBoard(id);
    if (!BriRegisterTest(QLX_LocatedAddress + kBriRegister))
        return 0;
    if (QLX_ExtraDebug)
        Logger("\nBoard at ID %X identified as a BRI board", id);
    return 1;
}

// The board is held in reset while the program is written and starts it on release. There is no
// wait here; the caller must allow time before QLX_CheckQuickStart. The copy also covers the mark
// at 0x1FFE, its last byte but one, with zero, so an old 0x55 cannot pass for a new run.
void QLX_RunQuickStart(uint16_t id) {
    QLX_MapInBoard(id);
    QLX_SetHardReset(id);
    SRAM_WriteMemory(QLX_LocatedAddress + kQuickStartAt, TestProg, sizeof TestProg);
    QLX_ClearHardReset(id);
}

int QLX_CheckQuickStart(uint16_t id) {
    QLX_MapInBoard(id);
    if (get(kQuickStartMark) == 0x55)
        return 1;
    // The program did not report, so the board is put back into reset.
    QLX_SetHardReset(id);
    return 0;
}

// Works in two passes: the first tests each id, sorts out the basic-rate boards and launches the
// quick starts; the second settles the memory size of the rest. Returns the number of boards
// found, or 0 when no window is located. ids may be null; otherwise it must have room for every
// board found.
int QLX_FindBoards(uint16_t *ids) {
    if (QLX_LocatedSegment == 0)
        return 0;
    if (QLX_RegularDebug)
        Logger("\nFinding QLX Boards:");
    // Each search starts afresh: a board found before is not counted (nor
    // stored past the end of the found list) a second time.
    ResetQlxFound();
    bool quick = false;
    for (int i = 0; i < QLX_IdListLength(); ++i) {
        const uint16_t id = QLX_IdAt(i);
        if (id >= kMaxIds || !QLX_TestSramEnabled(id))
            continue;
        FoundBoardList[NumFoundBoards++] = id;
        BoardProperties[id] |= kQlxFound;
        if (QLX_BriCheck(id)) {
            // Basic-rate boards count as 8K without a test, and lacking the kQlxKindler bit they
            // are passed over by the second pass.
            BoardProperties[id] |= kQlxBri | kQlx8k;
            continue;
        }
        BoardProperties[id] |= kQlxKindler;
        if (aligned_32k()) {
            QLX_RunQuickStart(id);
            quick = true;
        } else {
            BoardProperties[id] |= kQlx8k;
        }
    }
    // One delay serves all boards started above, which is why the results are checked in a
    // separate pass.
    if (quick)
        short_delay(kTenMs);
    for (int i = 0; i < NumFoundBoards; ++i) {
        const uint16_t id = FoundBoardList[i];
        if (ids)
            ids[i] = id;
        if (!(BoardProperties[id] & kQlxKindler))
            continue;
        // The quick start runs only where the reset vector falls inside
        // the window, that is on an 8K board.
        if (quick && QLX_CheckQuickStart(id)) {
            BoardProperties[id] |= kQlxQuickStart | kQlx8k;
            continue;
        }
        if (QLX_Only8kBoards) {
            BoardProperties[id] |= kQlx8k;
            continue;
        }
        QLX_MapInBoard(id);
        // Tests memory 0x600 paragraphs, or 24K, above the window start, in the last 8K of a 32K
        // window: 0xD600 for a window at 0xD000. Without memory there the board has only 8K.
        if (!SRAM_MemoryTest(static_cast<uint16_t>(QLX_LocatedSegment + kUpperTest), 0)) {
            BoardProperties[id] |= kQlx8k;
            continue;
        }
        BoardProperties[id] |= kQlx32k;
        // A daughterboard answers at the board's id with 0x20 added, such as 0x21 for board 0x01.
        if (QLX_TestSramEnabled(id | 0x20))
            BoardProperties[id] |= kQlxDaughter;
        // An id with bit 4 set and bit 5 clear is the second half of a dual-span board: 0x11 marks
        // itself as second and 0x01 as first. Bit 4 makes the id at least 16, so the index cannot
        // go below zero.
        if ((id & 0x30) == 0x10) {
            BoardProperties[id] |= kQlxDualSecond;
            BoardProperties[id - 16] |= kQlxDualFirst;
        }
    }
    // Decided by the last board found alone: if that has 8K, interrupts 14 and 15 are reported as
    // unavailable.
    if (NumFoundBoards > 0 && (BoardProperties[FoundBoardList[NumFoundBoards - 1]] & kQlx8k))
        QLX_Irq14And15Avail = 0;
    if (QLX_ExtraDebug)
        QLX_PrintListOfBoards();
    return NumFoundBoards;
}

void QLX_PrintListOfBoards() {
    for (int i = 0; i < NumFoundBoards; ++i) {
        const uint16_t id = FoundBoardList[i];
        Logger("\nBoard %X properties:", id);
        for (int bit = 0; bit < 16; ++bit) {
            if (!(BoardProperties[id] & (1u << bit)))
                continue;
            for (const TableEntry *t = DebugProperty; t->id != kLTableEnd; ++t)
                if (t->id == (1u << bit))
                    Logger("%s; ", t->text);
        }
    }
}

uint32_t QLX_Properties(uint16_t id) { return props(id); }
int QLX_IsInstalled(uint16_t id) { return (props(id) & kQlxFound) ? 1 : 0; }
int QLX_IsBriBoard(uint16_t id) { return (props(id) & kQlxBri) ? 1 : 0; }
int QLX_Is8KBoard(uint16_t id) { return (props(id) & kQlx8k) ? 1 : 0; }
// Besides a successful quick start, a window off the 32K boundary is enough, since no quick start
// is run there. In that case the answer is 1 for any id.
int QLX_IsVerified8KBoard(uint16_t id) { return (props(id) & kQlxQuickStart) || !aligned_32k() ? 1 : 0; }
int QLX_HasDaughterboard(uint16_t id) { return (props(id) & kQlxDaughter) ? 1 : 0; }
int QLX_IsDualSpanDb(uint16_t id) { return (props(id) & kQlxDualSecond) ? 1 : 0; }
int QLX_IsIrq14And15Avail() { return QLX_Irq14And15Avail; }
