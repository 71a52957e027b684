// The start-up tests of all configured boards: port-protocol boards are
// reset and asked for their status, shared-memory boards are mapped and
// their memory checked, locator and PCI boards are found. Returns the number
// of boards that passed, or -1 when the search itself failed.
#include "fp_boardio.h"
#include "fp_flow.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
const char *plural(int n) { return n == 1 ? "" : "s"; }
}  // namespace

int TestAllBoards() {
    int passed = 0, failed = 0, ccm = 0, sram = 0;
    if (GetQlxSegment() != 0)
        QLX_InitializeAddress(GetQlxSegment());
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard())
        if (b->download_mode == kModePortProtocol) {
            ResetCCMDevice(b);
            ++ccm;
        }
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (b->download_mode != kModeSharedMemory && (b->flags & 0x400))
            continue;
        if (VerifyPortAddress(b) == 0) {
            if (GetAddressMap(b) == -1) {
                if (AnyDebugEnabled())
                    DumpAddressMap(b);
            } else {
                MapSharedRAM(b);
            }
        }
    }
    if (LocateAllBoards() != 0)
        return -1;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (b->download_mode != kModeSharedMemory || b->device_type == kDevQlx || b->device_type == kDevPci)
            continue;
        CreateSegmentPointers(b);
        CheckSharedRAM(b);
        ++sram;
        if (b->error_code != 0)
            ++failed;
        else
            ++passed;
    }
    const int pci = FindPciBoards();
    // The locator boards that answered all passed, configured or not.
    int configured = 0, unconfigured = 0;
    const int qlx = FindQlxBoards(&configured, &unconfigured);
    if (pci < 0 || qlx < 0)
        return -1;
    passed += pci + qlx;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (b->download_mode != kModePortProtocol)
            continue;
        CCM_GetBoardStatus(b);
        if (b->error_code != 0)
            ++failed;
        else
            ++passed;
    }
    if (DebugEnabled(DBIT(4)))
        Logger("\n%d board%s passed startup tests, %d board%s failed: %d CCM, %d old SRAM, %d QLX, %d PCI ", passed,
               plural(passed), failed, plural(failed), ccm, sram, qlx, pci);
    return passed;
}
