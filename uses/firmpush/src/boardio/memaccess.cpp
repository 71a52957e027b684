// Memory access of the download engine by the board's access kind: the
// shared-memory layer for shared-memory boards, the CCM channel for boards
// on the port protocol; and the selection of a board's window before any
// access where boards share one window.
#include "fp_boardio.h"
#include "fp_mailbox.h"
#include "fp_seams.h"

void memmov(BoardRecord *board, uint32_t address, const uint8_t *data, uint32_t count) {
    if (board->download_mode == kModeSharedMemory)
        SRAM_WriteMemory(address, data, count);
    else if (board->download_mode == kModePortProtocol)
        CCM_WriteMemory(board, address, data, count);
}

int memmovb(BoardRecord *board, uint32_t address, uint8_t value) {
    if (board->download_mode == kModeSharedMemory)
        return SRAM_WriteOneByte(address, value);
    if (board->download_mode == kModePortProtocol) {
        CCM_WriteOneByte(board, address, value);
        return board->error_code == 0 ? 0 : -1;
    }
    return 0;
}

unsigned memread(BoardRecord *board, uint16_t *buffer, uint32_t address, unsigned words) {
    if (board->download_mode == kModeSharedMemory) {
        SRAM_ReadWords(buffer, address, words);
        return words;
    }
    if (board->download_mode == kModePortProtocol)
        return CCM_ReadWords(board, buffer, address, words);
    return 0;
}

unsigned memread_str(BoardRecord *board, uint8_t *buffer, uint32_t address, unsigned count) {
    if (board->download_mode == kModeSharedMemory) {
        SRAM_ReadMemory(buffer, address, count);
        return count;
    }
    if (board->download_mode == kModePortProtocol)
        return CCM_ReadBytes(board, buffer, address, count);
    return 0;
}

uint8_t memreadb(BoardRecord *board, uint32_t address) {
    if (board->download_mode == kModeSharedMemory)
        return SRAM_ReadOneByte(address);
    if (board->download_mode == kModePortProtocol)
        return CCM_ReadOneByte(board, address);
    return 0;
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
