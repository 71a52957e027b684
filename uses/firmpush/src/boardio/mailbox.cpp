// The boot loader's mailbox: the waits on the handshake bytes with their
// time-outs, commands to the boot loader, its replies (acknowledge or
// refusal, warnings, status messages) and their release.
#include <cstring>

#include "fp_diag.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
// Where each wait kind polls and what it waits for.
enum Where { kAtControl, kAtKindler };
// The time-out is held as a pointer to the option variable, so each wait uses the value set at
// that moment and not the one at program start.
struct WaitKind {
    const uint16_t *seconds;
    int factor;
    Where where;
    uint32_t offset;
    uint8_t ready;
    unsigned display_bit;
    const char *label;
};
// The position in this table is the kind passed to WaitForBoardToBeReady, so rows must not be
// reordered: SendMsgToKindler uses 0, SendMsgToFirmware 2 and WaitAckNak 3. The factor stretches
// the option value; with ResetWaitTime at 10, kind 1 sets the timer to 30.
const WaitKind kWaitKinds[] = {
    {&BoardReadyWaitSecs, 1, kAtControl, ctl::kCommandFlag, 0, 1, "KL ready wait"},
    {&ResetWaitTime, 3, kAtControl, ctl::kCommandFlag, 0, 4, "reset recovery wait"},
    {&ParameterWait, 1, kAtControl, ctl::kCommandFlag, 0, 8, "FW ready wait"},
    {&AckNakWaitSecs, 1, kAtControl, ctl::kReplyFlag, ctl::kKindlerFlag, 2, "KL Ack/Nak wait"},
    {&ParameterWait, 1, kAtControl, ctl::kPosted, 0xFF, 8, "FW Ack/Nak wait"},
    {&BriPingWait, 1, kAtControl, ctl::kReplyFlag, ctl::kKindlerFlag, 2, "BRI Ping Ack/Nak wait"},
    {&BriBootWaitSecs, 1, kAtKindler, kindler::kBootDone, 1, 2, "BRI Boot wait"},
};
constexpr int kWaitKindCount = sizeof kWaitKinds / sizeof kWaitKinds[0];

constexpr uint16_t kErrNoAck = 1, kErrKindler = 3, kErrCannotSend = 22;
constexpr uint16_t kToKindler = 1, kFromKindler = 3;
constexpr uint16_t kLastKindlerError = 4095;
constexpr uint16_t kStatusSerial = 32;
constexpr unsigned kStatusTextBytes = 8;

// Only word 0 is ever written, by SendCommandToKindler, so the other 14 bytes of a plain command
// go out as zeros.
uint8_t command_block[16];

// The warning of a boot loader whose clock signals are missing.
void show_warning(const uint16_t *reply) {
    static const char *const lines[] = {nullptr, "pri. lines\n", "sec. lines\n", "pri. & sec. lines\n"};
    Logger("\nWarning: ");
    if (reply[1] != 1)
        return;
    Logger("Clock signals not detected on ");
    if (reply[2] >= 1 && reply[2] <= 3)
        Logger("%s", lines[reply[2]]);
}
}  // namespace

// Polls one byte of the board until it holds the value its wait kind asks for. Returns 0 when it
// does, and 1 on a time-out, an unreadable byte or an unknown kind. A time-out does not fail the
// board by itself; SendMsgToKindler, SendMsgToFirmware and WaitAckNak do that with their own error
// codes.
int WaitForBoardToBeReady(BoardRecord *board, int kind) {
    if (kind < 0 || kind >= kWaitKindCount) {
        Logger("\n\n%s - Incorrect wait type\n", "FIRMPUSH INTERNAL ERROR");
        return 1;
    }
    const WaitKind &w = kWaitKinds[kind];
    const bool shown = (DisplayTimeout & w.display_bit) != 0;
    SetTimerCount(*w.seconds * w.factor);
    if (shown)
        DebugTimerCountdown(w.label);
    DisableOverlappingSRAM(board);
    const uint32_t location = (w.where == kAtControl ? board->control_area : board->boot_area) + w.offset;
    // A byte that cannot be read ends the wait at once: the board has
    // failed and no later poll would read it either.
    uint8_t value;
    bool read = ReadBoardByte(board, location, &value) == 0;
    // The value is tested before the timer, so the byte is read at least once and a ready value
    // found by the last poll still counts.
    while (read && value != w.ready && !TimerExpired()) {
        short_delay(PollingLoopDelay);
        read = ReadBoardByte(board, location, &value) == 0;
    }
    if (shown)
        DebugTimerCountdown(nullptr);
    if (read && value == w.ready)
        return 0;
    if (shown)
        Logger("\nTimed out waiting for location %lx to be set to %x; current val is %x\n",
               static_cast<unsigned long>(location), w.ready, value);
    return 1;
}

// The command must point to 16 readable bytes, as the full block is copied whatever its command
// word. Returns 0 once the command is posted, without waiting for an answer; WaitAckNak does that.
int SendMsgToKindler(BoardRecord *board, const uint8_t *command) {
    if (board->error_code != 0)
        return 1;
    if (DebugEnabled(DBIT(20)))
        WaitForEnterKey("to send msg to boot fw: ");
    if (WaitForBoardToBeReady(board, 0) != 0) {
        const int word0 = static_cast<int>(kvrn::get_u16le(command, 0));
        FailBoard(board, kErrCannotSend, kToKindler, word0, word0);
        return 1;
    }
    memmov(board, board->boot_area + kindler::kCommand, command, 16);
    // Set only after the block is written, because the flag tells the boot loader that the command
    // is complete.
    memmovb(board, board->control_area + ctl::kCommandFlag, ctl::kKindlerFlag);
    if (SpareVariable == 0 && board->download_mode == kModeSharedMemory)
        memmovb(board, board->control_area + ctl::kInterrupt, 1);
    return 0;
}

int SendCommandToKindler(BoardRecord *board, uint16_t command) {
    kvrn::put_u16le(command_block, 0, command);
    return SendMsgToKindler(board, command_block);
}

// Returns 1 when a reply was read and 0 when not, the reverse of the send functions. The reply is
// 8 words, so the buffer must hold 16 bytes. The reply stays posted until AckMsgFromKindler
// releases it.
int ReadMsgFromKindler(BoardRecord *board, uint16_t *reply, int kind) {
    if (WaitForBoardToBeReady(board, kind) != 0)
        return 0;
    return memread(board, reply, board->boot_area + kindler::kReply, 8) == 8 ? 1 : 0;
}

// Releases the reply by clearing its flag, so the caller must have copied the message first. In
// shared memory the two reads that follow are made for the access alone; their values are dropped.
void AckMsgFromKindler(BoardRecord *board) {
    memmovb(board, board->control_area + ctl::kReplyFlag, 0);
    if (board->download_mode == kModeSharedMemory) {
        memreadb(board, board->control_area + ctl::kClearIrq);
        memreadb(board, board->control_area + ctl::kReplyFlag);
    }
    if (board->device_type == kDevQlx)
        QLX_DoGlobalRearm();
}

void CheckForNonAckNakMessage(BoardRecord *board, const uint16_t *reply) {
    if (reply[0] == kKmStatus && DebugEnabled(DBIT(30)))
        gl_dostatus(board, reply);
    if (reply[0] == kKmWarning) {
        show_warning(reply);
    } else if (reply[0] == kKmStatus && reply[1] == kStatusSerial) {
        // Bytes 4 to 11 of the reply: the words 2 to 5, low byte first.
        for (unsigned i = 0; i < kStatusTextBytes; ++i)
            board->serial_number[i] = static_cast<char>(reply[2 + i / 2] >> (8 * (i % 2)));
        board->serial_number[kStatusTextBytes] = '\0';
        if (DebugEnabled(DBIT(3)))
            Logger(" \"%s\"", board->serial_number);
    }
}

void WaitAckNak(BoardRecord *board) {
    if (board->error_code != 0)
        return;
    DisableOverlappingSRAM(board);
    uint16_t reply[8];
    // Warnings and status messages may arrive ahead of the answer, so each is handled and released
    // and the wait starts again with a fresh timer. The loop ends at the acknowledge or refusal,
    // on a time-out, or once the board has failed.
    do {
        if (!ReadMsgFromKindler(board, reply, 3)) {
            FailBoard(board, kErrNoAck, kFromKindler, 0);
            break;
        }
        CheckForNonAckNakMessage(board, reply);
        AckMsgFromKindler(board);
        if (reply[0] == kKmAckNak) {
            // A reply[1] of 0 is an acknowledge and leaves the board as it is. A value from 1 to
            // 4095 is a refusal: 5 sets error_code to 3 and error_block[1] to 5. Element 0 of the
            // error block is not touched, and an error already recorded is kept.
            if (reply[1] >= 1 && reply[1] <= kLastKindlerError && board->error_code == 0) {
                board->error_code = kErrKindler;
                for (int i = 1; i < 8; ++i)
                    board->error_block[i] = reply[i];
            }
            break;
        }
    } while (board->error_code == 0);
}
