// The start-up checks of shared-memory boards: the port check, the window
// map, mapping the window in and out, the memory check of every segment,
// and the locate of every locator board.
#include "fp_boardio.h"
#include "fp_config.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
constexpr uint16_t kErrMemoryTest = 8, kErrPort = 11, kErrMapping = 15;
constexpr uint16_t kMissingIgnored = 255;
constexpr uint16_t kSegmentStep = 0x200;
constexpr int kMaxLocatorIds = 128;

void fail_or_ignore(BoardRecord *board, uint16_t code) {
    if (board->error_code != 0)
        return;
    if (GetIgnoreMissingBoards(board) == 1)
        board->error_code = kMissingIgnored;
    else
        handle_error(board, code, 0);
}

int segments_of(const BoardRecord *board) { return board->segment_count < 4 ? board->segment_count : 4; }

BoardRecord *qlx_record(uint16_t id) {
    for (BoardRecord *b = GetFirstBoard(); b; b = GetNextBoard())
        if (b->device_type == kDevQlx && b->board_id == id)
            return b;
    return nullptr;
}
}  // namespace

void ShowQlxAddressMessage(uint32_t segment) {
    Logger("\nWCQ%04d: QLXAddress setting (=%04lX0) is invalid.  Firmpush expects\n  either Kelvarin RAM or no RAM at "
           "this address.  This is not a\n  problem on systems with no ISA QLX Kelvarin Boards.  Systems\n  that do "
           "have ISA QLX Kelvarin Boards, will need to have the\n  QLXAddress setting changed to an address of a free "
           "memory\n  resource.  Also, the BIOS settings may have to be changed to\n  reserve an address for ISA "
           "slots.\n\n",
           kErrMemoryTest, static_cast<unsigned long>(segment));
}

int VerifyPortAddress(BoardRecord *board) {
    if (board->device_type != kDevPortMapped || CVCD_VerifyPort(board->port) == 0)
        return 0;
    fail_or_ignore(board, kErrPort);
    return -1;
}

int GetAddressMap(BoardRecord *board) {
    if (board->device_type == kDevPortMapped) {
        if (board->segment_count == 0) {
            board->segment_count = static_cast<uint8_t>(CVCD_GetNumSegments(board->port));
            if (board->segment_count == 2)
                board->class_code = 2;
        }
        if (CVCD_IsHpVersion(board->port))
            board->flags |= 0x2;
    } else if (board->device_type == kDevQlx || board->device_type == kDevPci || board->device_type == kDevVme) {
        for (int k = 1; k < segments_of(board); ++k)
            board->segment_list[k] = board->segment_list[0] + static_cast<uint32_t>(k) * kSegmentStep;
    }
    return 0;
}

void DumpAddressMap(BoardRecord *board) {
    Logger("Valid starting addresses for this board %x are:\n", board->board_id);
    if (board->device_type == kDevPortMapped)
        CVCD_DumpAddressMap(board->segment_count, (board->flags & 0x2) != 0);
    else if (board->device_type == kDevFourChannel)
        Logger("\tD0000 to DE000 %s\n\tA0000 to AE000 %s\n\tC0000 to CE000 %s\n", "in steps of 2000",
               "in steps of 2000", "in steps of 2000");
    else if (board->device_type == kDevQlx)
        Logger("\t80000 to FE000 %s\n", "in steps of 2000");
}

void DisableSharedRAM(BoardRecord *board) {
    if (board->device_type == kDevPortMapped)
        CVCD_MapBoardOut(board->port);
    if (board->device_type == kDevMicroChannel)
        MC_MapBoardOut(board->slot);
}

int MapSharedRAM(BoardRecord *board) {
    if (board->error_code != 0)
        return 0;
    if (board->device_type == kDevPortMapped) {
        if (CVCD_LocateBoard(board->port, board->segment_list) != 0)
            handle_error(board, kErrMapping, 0);
        CVCD_MapBoardOut(board->port);
    } else if (board->device_type == kDevMicroChannel) {
        MC_LocateBoard(board->slot, static_cast<uint16_t>(board->segment_list[0]));
        MC_MapBoardOut(board->slot);
    }
    return 0;
}

int CheckSharedRAM(BoardRecord *board) {
    if (board->error_code != 0)
        return 0;
    DisableSharedRAM(board);
    if (board->device_type == kDevPortMapped) {
        for (int i = 0; i < segments_of(board); ++i) {
            const auto seg = static_cast<uint16_t>(board->segment_list[i]);
            if (SRAM_MemoryTest(seg, 0)) {
                handle_error(board, kErrMemoryTest, 0);
                ShowQlxAddressMessage(seg);
                return 0;
            }
        }
    }
    ResetSRAMDevice(board);
    for (int i = 0; i < segments_of(board); ++i) {
        const auto seg = static_cast<uint16_t>(board->segment_list[i]);
        if (!SRAM_MemoryTest(seg, 0)) {
            if (GetIgnoreMissingBoards(board) != 1 && DebugEnabled(DBIT(4)))
                Logger("\nWCQ%04d: Error configuring memory at address %04lX0\n", kErrMemoryTest,
                       static_cast<unsigned long>(seg));
            fail_or_ignore(board, kErrMemoryTest);
            return 0;
        }
        if ((board->flags & 0x8) && !SkipSpanSetReset)
            DoSetReset(board, i);
    }
    DisableSharedRAM(board);
    return 0;
}

int LocateAllBoards() {
    const uint16_t global = GetQlxSegment();
    if (global == 0)
        return 0;
    QLX_ClearIdList();
    int listed = 0;
    for (uint16_t id = 0; id < kMaxLocatorIds; ++id) {
        if (BoardExcluded(id))
            continue;
        const BoardRecord *b = qlx_record(id);
        if (b && b->segment_address != 0 && b->segment_address != global) {
            QLX_LocateBoard(id, static_cast<uint16_t>(b->segment_address));
        } else if (b || AutomaticDownload) {
            QLX_AddIdToList(id);
            ++listed;
        }
    }
    if (listed == 0)
        return 0;
    if (QLX_CheckForConflict(GetMaxQlxMemSize() == 2 ? 1 : 0) != 0) {
        ShowQlxAddressMessage(global);
        return -1;
    }
    return QLX_LocateBoardsOnIdList() == 0 ? 0 : -1;
}
