// The download pass engine is not built yet. Until it is, LoadBoards starts
// the boot loader of every good board that has one (reset, boot command
// area, start at address 0, the acknowledge, the status area), then names
// the boards and derives the bus settings as the passes would after the
// boot firmware.
#include "fp_busset.h"
#include "fp_mailbox.h"
#include "fp_product.h"
#include "fp_seams.h"

namespace {
constexpr uint32_t kFlagBootLoader = 0x200;
}  // namespace

int LoadBoards(int, int) {
    // By index: the steps below walk the board list themselves.
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (b->error_code != 0 || !(b->flags & kFlagBootLoader))
            continue;
        ResetSRAMDevice(b);
        UpdateBootCommandArea(b);
        StartBoard(b, 0);
        WaitAckNak(b);
        if (b->error_code == 0)
            ReadKindlerStatusArea(b);
    }
    NameThoseBoards();
    IntermediateProcessing();
    return 0;
}
