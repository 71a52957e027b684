// The locator window's conflict test before locating: with every locator
// board deselected, memory or a ROM that still answers in the window is a
// conflict.
#include "fp_boardio.h"
#include "fp_qlx.h"

// The window size assumed by QLX_CheckForConflict when its mode does not force one.
int QLX_Only8kBoards = 0;

namespace {
// The first and last byte of each 8K block to be tested; 0xFFFFFFFF ends the list.
const uint32_t kOffsets8k[] = {0x0000, 0x1FFF, 0xFFFFFFFF};
const uint32_t kOffsets32k[] = {0x0000, 0x1FFF, 0x2000, 0x3FFF, 0x4000, 0x5FFF, 0x6000, 0x7FFF, 0xFFFFFFFF};
constexpr uint32_t k4kMask = 0xFFF;

void select(uint8_t id) { SRAM_WriteOneByte(QLX_NewAddress + qlxreg::kSelect, id); }
}  // namespace

void QLX_Disable32kCheck(int only_8k) { QLX_Only8kBoards = only_8k != 0; }

// Returns -1 for a conflict and 0 for none, also when no address is set. Mode 1 forces the 8K test
// and mode 2 the 32K test. The bytes written during the test are not restored.
int QLX_CheckForConflict(int mode) {
    if (QLX_NewAddress == 0)
        return 0;
    const bool small = mode == 1 || (mode != 2 && QLX_Only8kBoards);
    const char *what = mode == 1 ? "by command 8K"
        : mode == 2              ? "by command 32K"
        : small                  ? "by default 8K"
                                 : "by default 32K";
    if (QLX_ExtraDebug)
        Logger("\nQLX Conflict check: Testing %s of memory", what);
    select(0);
    for (const uint32_t *off = small ? kOffsets8k : kOffsets32k; *off != 0xFFFFFFFF; ++off) {
        const uint32_t at = QLX_NewAddress + *off;
        if (QLX_ExtraDebug)
            Logger("\nQLX Conflict check: Testing memory at %lX", static_cast<unsigned long>(at));
        SRAM_WriteOneByte(at, 0);
        if (SRAM_ReadOneByte(at) != 0) {
            // A byte that does not take a zero is not RAM, but may be ROM. The 0x55, 0xAA
            // signature is looked for only at 4K boundaries, so at 0x2000 but not at 0x3FFF.
            if ((*off & k4kMask) == 0 && SRAM_ReadOneByte(at) == 0x55 && SRAM_ReadOneByte(at + 1) == 0xAA) {
                if (QLX_RegularDebug)
                    Logger("\nWARNING: Non-Kelvarin ROM found at %lX\n", static_cast<unsigned long>(at));
                return -1;
            }
            continue;
        }
        SRAM_WriteOneByte(at, 0xAA);
        if (SRAM_ReadOneByte(at) != 0xAA)
            continue;
        // The byte holds data, so find out whose it is: 0x55 is written with id 1 selected and
        // read back with id 0. If 0x55 appears, the same memory answers under either selection and
        // belongs to no locator board; if 0xAA is still there, the selection made a difference.
        select(1);
        SRAM_WriteOneByte(at, 0x55);
        select(0);
        if (SRAM_ReadOneByte(at) == 0x55) {
            if (QLX_RegularDebug)
                Logger("\nRAM found at %lX", static_cast<unsigned long>(at));
            return -1;
        }
    }
    return 0;
}
