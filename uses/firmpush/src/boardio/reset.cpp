// Reset, start and stop of a board by its device type, the reset registers
// of the control area and of the virtual boards, and the unlock sequence.
#include "fp_boardio.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_seams.h"

namespace {
// The reset counters: rolling values written to the reset registers.
uint8_t set_reset_count = 1, clear_reset_count = 1;

constexpr uint32_t kUnlock1 = 0xF8, kUnlock2 = 0xF4, kUnlock2Alt = 0xF5, kBoardClearReset = 0xFE, kRearm = 0xE2;
constexpr uint32_t kConfigRegister = 0x4C;
constexpr uint16_t kConfigRunValue = 0x1443;
constexpr long kOneMs = 10;

bool alt_unlock(const BoardRecord *board) {
    return board->pci_device_type == 1378 || board->pci_device_type == 1408 || board->pci_device_type == 1654;
}

// The unlock before a reset change of a PCI or VME board.
void unlock_bus_board(BoardRecord *board) {
    memmovb(board, board->memory_base + kUnlock1, 1);
    memmovb(board, board->memory_base + (alt_unlock(board) ? kUnlock2Alt : kUnlock2), 2);
}
}  // namespace

void ResetMailboxState() { set_reset_count = clear_reset_count = 1; }

void UnlockKX8Dboard(BoardRecord *board) {
    memmovb(board, board->memory_base + kUnlock1, 1);
    memmovb(board, board->memory_base + kUnlock2Alt, 2);
}

void DoSetReset(BoardRecord *board, int n) {
    uint32_t base;
    if (n == -1)
        base = board->control_area;
    else if (n == 0)
        base = board->memory_base + kindler::kControl;
    else if (n >= 1 && n <= board->segment_count && n < 4)
        base = board->vboard_windows[n] + kindler::kControl;
    else {
        Logger("\n\n%s - Incorrect VB number\n", "FIRMPUSH INTERNAL ERROR");
        return;
    }
    memmovb(board, base + ctl::kSetReset, set_reset_count);
    short_delay(BriefPauseTime);
    memreadb(board, base + ctl::kClearIrq);
    memmovb(board, base + ctl::kReplyFlag, 0);
    short_delay(BriefPauseTime);
    ++set_reset_count;
}

int DoClearReset(BoardRecord *board, int n) {
    const uint32_t at = n == -1 ? board->control_area + ctl::kClearReset : board->memory_base + kBoardClearReset;
    return memmovb(board, at, clear_reset_count++);
}

int ResetSRAMDevice(BoardRecord *board) {
    if (board->error_code != 0)
        return 1;
    switch (board->device_type) {
    case kDevPortMapped:
        CVCD_SetHardReset(board->port);
        if (board->flags & 0x80)
            CVCD_SwapInBoard(board->port);
        else
            CVCD_MapBoardIn(board->port);
        break;
    case kDevMicroChannel:
        MC_SetHardReset(board->slot);
        MC_MapInBoard(board->slot);
        break;
    case kDevFourChannel:
        DisableOverlappingSRAM(board);
        UnlockKX8Dboard(board);
        DoSetReset(board, 0);
        short_delay(kOneMs);
        break;
    case kDevQlx:
        DisableOverlappingSRAM(board);
        QLX_SetHardReset(board->port);
        break;
    case kDevPci:
    case kDevVme:
        DisableOverlappingSRAM(board);
        unlock_bus_board(board);
        DoSetReset(board, 0);
        break;
    default: break;
    }
    return 0;
}

void StartBoard(BoardRecord *board, uint32_t start) {
    switch (board->device_type) {
    case kDevPortMapped: CVCD_ClearHardReset(board->port); break;
    case kDevMicroChannel: MC_ClearHardReset(board->slot); break;
    case kDevFourChannel:
        UnlockKX8Dboard(board);
        DoClearReset(board, 0);
        if (ResetActiveAfterStart)
            DoSetReset(board, 0);
        break;
    case kDevCcm:
    case kDevMicroChannelCcm:
    case kDevTrunkCcm:
        CCM_Startboot(board, start);
        if (board->error_code != 0)
            Logger("\nCCM Startboot failed for board %x!\n", board->board_id);
        break;
    case kDevQlx:
        QLX_ClearHardReset(board->port);
        DoClearReset(board, -1);
        break;
    case kDevPci:
    case kDevVme:
        DisableOverlappingSRAM(board);
        unlock_bus_board(board);
        DoClearReset(board, 0);
        break;
    default: break;
    }
}

void ResetVirtualBoards(BoardRecord *board) {
    DisableOverlappingSRAM(board);
    if ((!(board->flags & 0x8) && board->device_type != kDevMicroChannel) || PFlagIsSet(board, 0x400000)) {
        DoSetReset(board, -1);
        return;
    }
    for (int n = 0; n < board->segment_count; ++n) {
        if (DebugEnabled(DBIT(11)))
            Logger("\nResetting VB %d at %lx (%lx)", n, static_cast<unsigned long>(board->segment_list[n < 4 ? n : 3]),
                   static_cast<unsigned long>(board->vboard_windows[n < 4 ? n : 3]));
        DoSetReset(board, n);
    }
}

int StopRuntimeFirmware(BoardRecord *board) {
    DisableOverlappingSRAM(board);
    DoSetReset(board, -1);
    if (board->device_type == kDevMicroChannel)
        EnableMCbusInterrupts(board);
    if (board->device_type == kDevQlx)
        QLX_DoGlobalRearm();
    if (board->device_type == kDevPci) {
        memmovb(board, board->memory_base + kRearm, 0xFF);
        if (!do_not_wait_for_reset && (board->pci_device_type == 1378 || board->pci_device_type == 1408))
            SRAM_WriteOneWord(board->pci_window + kConfigRegister, kConfigRunValue);
    }
    return 0;
}
