// Basic-rate boards: reset with their boot-loader areas cleared, then
// booted with a ping to their own boot loader, whose reply reports an error
// or nothing; a board whose ping cannot be sent is reset and pinged again
// in the re-check task of its extension pass.
#include "fp_boardio.h"
#include "fp_busset.h"
#include "fp_mailbox.h"
#include "fp_passes.h"
#include "fp_product.h"
#include "fp_qlx.h"

namespace {
constexpr uint16_t kErrNoAck = 1, kErrKindler = 3, kErrNoBase = 35;
constexpr uint16_t kPingCommand = 3, kPingAck = 0xA0;
constexpr uint32_t kPingControl = 495, kBriDownloadBuffer = 768;

void write_bytes(BoardRecord *b, uint32_t a1, uint32_t a2, uint32_t a3) {
    SRAM_WriteOneByte(b->memory_base + a1, 1);
    SRAM_WriteOneByte(b->memory_base + a2, 2);
    SRAM_WriteOneByte(b->memory_base + a3, 1);
}

// The hard reset held (set) or released.
void hard_reset(BoardRecord *b, bool set) {
    if (b->device_type != kDevPci) {
        if (set)
            QLX_SetHardReset(b->port);
        else
            QLX_ClearHardReset(b->port);
        return;
    }
    if (b->memory_base == 0) {
        handle_error(b, kErrNoBase, 0);
        return;
    }
    write_bytes(b, 248, 244, set ? 255 : 254);
}

// Does nothing for a board already in error, so an error code must be cleared before a reset that
// should clear these areas.
void ClearKindlerSramAreas(BoardRecord *b) {
    if (b->error_code != 0 || b->boot_area == 0 || !(b->flags & (pflag::kBootLoader | pflag::kBasicRate)))
        return;
    DisableOverlappingSRAM(b);
    SRAM_FillMemory(b->boot_area + kindlerarea::kStatus, 0, 58);
    SRAM_FillMemory(b->boot_area + kindlerarea::kBootCommand, 0, 32);
    SRAM_FillMemory(b->boot_area + kindler::kCommand, 0, 32);
}
}  // namespace

// Not a pure test: a match also sets kBriCheckPending, which InBriCheckResetPass later looks for,
// so this must run first.
int InBriCheckPass(BoardRecord *b, int pass) {
    if (b->boot_pass != static_cast<uint32_t>(pass) || !(b->flags & pflag::kBasicRate))
        return 0;
    b->flags |= pflag::kBriCheckPending;
    return 1;
}

int InBriCheckResetPass(BoardRecord *b, int pass) {
    return b->extension_pass == static_cast<uint32_t>(pass) && (b->flags & pflag::kBasicRate) &&
        (b->flags & pflag::kBriCheckPending);
}

int InBriBootCommandPass(BoardRecord *b, int pass) {
    return b->extension_pass == static_cast<uint32_t>(pass) && (b->flags & pflag::kBasicRate);
}

int ResetBriBoard(BoardRecord *b) {
    if (DebugEnabled(DBIT(6)))
        Logger("\n%x: Resetting BRI Board", b->board_id);
    // The areas are cleared while the reset is held, so the board comes out of it with empty
    // command and status areas. kBriReset then makes the next ping wait for readiness and a
    // missing reply count as a failure.
    hard_reset(b, true);
    ClearKindlerSramAreas(b);
    hard_reset(b, false);
    b->flags |= pflag::kBriReset;
    return 0;
}

// The ping takes the place of a download: there is no file and no read function, and the send
// function ignores its data.
int PrepBoardForBriPing(BoardRecord *b) {
    BootFwName = "BRIBOOT";
    b->download_file = nullptr;
    b->file_start = 0;
    b->piece_size = 0;
    b->read_fn = nullptr;
    b->send_fn = PingBriBoard;
    b->check_fn = GetBriPingReply;
    return 0;
}

int PingBriBoard(BoardRecord *b, const uint8_t *, unsigned) {
    // Only a board that was reset must first become ready; its pending mark falls away here, so
    // GetBriPingReply waits for the reply.
    if (b->flags & pflag::kBriReset) {
        if (WaitForBoardToBeReady(b, 6) != 0) {
            FailBoard(b, kErrNoAck, 3, 0);
            Logger("\n%s failed on board %x", BootFwName, b->board_id);
            return -1;
        }
        b->flags &= ~pflag::kBriCheckPending;
    }
    if (DebugEnabled(DBIT(6)))
        Logger("\n%x: Sending PING;", b->board_id);
    b->control_area = b->boot_area + kPingControl;
    UpdateBootCommandArea(b);
    if (SendCommandToKindler(b, kPingCommand) != 0) {
        // Clearing the error lets ResetBriBoard clear the areas. The pending mark then makes
        // GetBriPingReply skip a reply that will not come and leaves the board to the re-check, so
        // 0 is returned and this is not yet a failure.
        b->error_code = 0;
        ResetBriBoard(b);
        b->flags |= pflag::kBriCheckPending;
    }
    return 0;
}

int GetBriPingReply(BoardRecord *b) {
    if (b->flags & pflag::kBriCheckPending)
        return 0;
    if (DebugEnabled(DBIT(6)))
        Logger("\n%x: Waiting for PING reply", b->board_id);
    uint16_t reply[8];
    if (ReadMsgFromKindler(b, reply, 5)) {
        AckMsgFromKindler(b);
        // Only 1 to 4095 is an error: with 0 or 4096 the board goes on and 0 is returned.
        if (reply[1] >= 1 && reply[1] <= 4095) {
            b->flags &= ~pflag::kBriReset;
            handle_error(b, kErrKindler, reply[1]);
            for (int i = 1; i < 8; ++i)
                b->error_block[i] = reply[i];
            return 1;
        }
        return 0;
    }
    // Silence fails a board only if it had been reset before; either way it is reset again.
    if (b->flags & pflag::kBriReset) {
        FailBoard(b, kErrNoAck, 5, kPingAck);
        Logger("\n%s failed on board %x", BootFwName, b->board_id);
    }
    ResetBriBoard(b);
    return 0;
}

int AfterBriPing(BoardRecord *b) {
    ReadKindlerStatusArea(b);
    GetBoardName(b, 0);
    b->download_buffer = b->boot_area + kBriDownloadBuffer;
    return 0;
}
