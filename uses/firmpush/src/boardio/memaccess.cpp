// Memory access of the download engine by the board's access kind: the
// shared-memory layer for shared-memory boards, the CCM channel for boards
// on the port protocol; and the selection of a board's window before any
// access where boards share one window. A shared-memory access the driver
// refuses fails the board (error 31, subcode 1 for a write, 2 for a read,
// the address in detail words 2 and 3), so that no wait or message loop
// goes on with bytes that were never read; the CCM channel fails its
// boards itself.
#include "fp_boardio.h"
#include "fp_mailbox.h"
#include "fp_seams.h"

namespace {
constexpr uint16_t kErrNoAccess = 31, kRefusedWrite = 1, kRefusedRead = 2;

int refused(BoardRecord *board, uint16_t subcode, uint32_t address) {
    FailBoard(board, kErrNoAccess, subcode, static_cast<int>(address & 0xFFFF), static_cast<int>(address >> 16));
    return -1;
}
}  // namespace

void memmov(BoardRecord *board, uint32_t address, const uint8_t *data, uint32_t count) {
    if (board->download_mode == kModeSharedMemory) {
        if (SRAM_WriteMemory(address, data, count) != 0)
            refused(board, kRefusedWrite, address);
    } else if (board->download_mode == kModePortProtocol) {
        CCM_WriteMemory(board, address, data, count);
    }
}

int memmovb(BoardRecord *board, uint32_t address, uint8_t value) {
    if (board->download_mode == kModeSharedMemory)
        return SRAM_WriteOneByte(address, value) == 0 ? 0 : refused(board, kRefusedWrite, address);
    if (board->download_mode == kModePortProtocol) {
        CCM_WriteOneByte(board, address, value);
        return board->error_code == 0 ? 0 : -1;
    }
    return 0;
}

unsigned memread(BoardRecord *board, uint16_t *buffer, uint32_t address, unsigned words) {
    if (board->download_mode == kModeSharedMemory) {
        if (SRAM_ReadWords(buffer, address, words) != 0) {
            refused(board, kRefusedRead, address);
            return 0;
        }
        return words;
    }
    if (board->download_mode == kModePortProtocol)
        return CCM_ReadWords(board, buffer, address, words);
    return 0;
}

unsigned memread_str(BoardRecord *board, uint8_t *buffer, uint32_t address, unsigned count) {
    if (board->download_mode == kModeSharedMemory) {
        if (SRAM_ReadMemory(buffer, address, count) != 0) {
            refused(board, kRefusedRead, address);
            return 0;
        }
        return count;
    }
    if (board->download_mode == kModePortProtocol)
        return CCM_ReadBytes(board, buffer, address, count);
    return 0;
}

int ReadBoardByte(BoardRecord *board, uint32_t address, uint8_t *value) {
    *value = 0;
    if (board->download_mode == kModeSharedMemory) {
        if (SRAM_ReadMemory(value, address, 1) != 0) {
            *value = 0xFF;
            return refused(board, kRefusedRead, address);
        }
        return 0;
    }
    if (board->download_mode == kModePortProtocol) {
        *value = CCM_ReadOneByte(board, address);
        return board->error_code == 0 ? 0 : -1;
    }
    return 0;
}

uint8_t memreadb(BoardRecord *board, uint32_t address) {
    uint8_t value;
    ReadBoardByte(board, address, &value);
    return value;
}

void DisableOverlappingSRAM(BoardRecord *board) {
    if (!board)
        return;
    switch (board->device_type) {
    case kDevPortMapped:
        if (DebugEnabled(DBIT(18)))
            Logger("\nCorvelCard: Changing Module by writing ioport number:0x%hX to mapping port.\n", board->port);
        CVCD_SwapInBoard(board->port);
        break;
    case kDevQlx:
        if (DebugEnabled(DBIT(18)))
            Logger("\nISA: Changing Module by writing ioport number: 0x%hX to address: 0x%lX.\n", board->port,
                   static_cast<unsigned long>(QLX_LocatedAddress + 0xE0));
        QLX_MapInBoard(board->port);
        break;
    case kDevPci:
        if (DebugEnabled(DBIT(18)))
            Logger("\nPCI: Changing Module by writing ioport number: 0x%hX to address: 0x%lX.\n", board->port,
                   static_cast<unsigned long>(board->memory_base + 0xE0));
        SRAM_WriteOneByte(board->memory_base + 0xE0, static_cast<uint8_t>(board->port));
        break;
    default: break;
    }
}

int ReadBoardArea(BoardRecord *board, uint32_t offset, uint8_t *out, unsigned count) {
    if (board->boot_area == 0 ||
        (board->download_mode != kModeSharedMemory && board->download_mode != kModePortProtocol))
        return -1;
    return memread_str(board, out, board->boot_area + offset, count) == count ? 0 : -1;
}
