// The runtime firmware's message block: a command written at virtual board
// 0 + 0x1400 and announced through the control area, the reply awaited on
// the posted and reply flags, and the trunk-firmware start and network
// alarm messages built on them.
#include "fp_boardio.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
constexpr uint16_t kErrNoReply = 1, kErrCannotSend = 22;
constexpr uint16_t kToFirmware = 2, kFromFirmware = 4;
constexpr uint8_t kTrunkClass = 2, kStartTrunkFirmware = 21;
// The E1-span echo-cancelling firmware, which is started by its own pass.
constexpr const char *kE1CspFirmware = "cspe1";

// The window base of virtual board 0, to which the offsets of the message block in both directions
// are added.
uint32_t vb0(const BoardRecord *board) { return board->vboard_windows[0]; }

void show_command(const BoardRecord *board, const uint8_t *m, const char *end) {
    Logger("\n<%X>: MSG to FW:   <%02X|%04X|%02X|%04X|%02X|%02X>%s", board->board_id, m[fwmsg::kClass],
           kvrn::get_u16le(m, fwmsg::kWord1), m[fwmsg::kByte3], kvrn::get_u16le(m, fwmsg::kWord4), m[fwmsg::kCommand],
           m[fwmsg::kCount], end);
}

void show_reply(const BoardRecord *board, const uint8_t *m, const char *end) {
    Logger("\n<%X>: MSG from FW: <%02X|%02X|%04X|%04X|%02X|%02X>%s", board->board_id, m[fwmsg::kReplyClass],
           m[fwmsg::kReplyByte], kvrn::get_u16le(m, fwmsg::kReplyWord10), kvrn::get_u16le(m, fwmsg::kReplyWord12),
           m[fwmsg::kReplyCommand], m[fwmsg::kReplyByte15], end);
}

// A trunk-class message with only its command set.
void trunk_message(uint8_t *m, uint8_t command) {
    // The whole block is zeroed because SendMsgToFirmware copies the full data area whatever the
    // command uses; stack leftovers would otherwise go to the board.
    for (unsigned i = 0; i < fwmsg::kSize; ++i)
        m[i] = 0;
    m[fwmsg::kClass] = kTrunkClass;
    m[fwmsg::kCommand] = command;
    m[fwmsg::kCount] = 0xFF;
}
}  // namespace

// Returns 0 once the command is posted, and 1 if the board had already failed or never became
// ready. The copies return no result: a refused write fails the board, and GetMsgFromFirmware
// stops on that when it tests error_code at its start.
int SendMsgToFirmware(BoardRecord *board, uint8_t *message) {
    if (board->error_code != 0)
        return 1;
    if (DebugEnabled(DBIT(14)))
        show_command(board, message, "");
    if (DebugEnabled(DBIT(18)))
        DumpBytes(message + fwmsg::kData, fwmsg::kDataSize);
    // Kind 2 waits until the command flag reads 0, so that a command still pending is not
    // overwritten. The wait also swaps this board's window in, which the writes below rely on.
    if (WaitForBoardToBeReady(board, 2) != 0) {
        FailBoard(board, kErrCannotSend, kToFirmware, message[fwmsg::kClass], message[fwmsg::kCommand]);
        return 1;
    }
    // Header and data lie at separate places on the board, hence two copies. The command flag
    // follows them because it announces the block, and the interrupt comes last so that the flag
    // is already set when it is raised.
    memmov(board, vb0(board) + fwmsg::kBlock, message, fwmsg::kHeaderSize);
    memmov(board, vb0(board) + fwmsg::kCommandData, message + fwmsg::kData, fwmsg::kDataSize);
    memmovb(board, board->control_area + ctl::kCommandFlag, ctl::kFirmwareFlag);
    memmovb(board, board->control_area + ctl::kInterrupt, 2);
    return 0;
}

// A board that failed before this exchange stays failed: only a failure
// that arises while the reply is awaited is cleared by the reply.
int GetMsgFromFirmware(BoardRecord *board, uint8_t *message) {
    if (board->error_code != 0)
        return 1;
    const bool shown = (DisplayTimeout & 8) != 0;
    SetTimerCount(ParameterWait);
    if (shown)
        DebugTimerCountdown("param reply wait");
    // The polls and the copies below read through a window that other boards may share, so this
    // board must be swapped in first.
    DisableOverlappingSRAM(board);
    const uint32_t c = board->control_area;
    // A flag that cannot be read or cleared is no reply: the wait ends
    // there, the board failed by that access.
    bool replied = false;
    // Each round reads the posted byte first and looks at the reply flag only when that is
    // non-zero. Posted 0 keeps waiting, posted 0xFF with kFirmwareFlag ends the wait with a reply,
    // and posted 0xFF with flag 0 keeps waiting. The timer is tested after the flags, so a reply
    // that is already there counts even if the time has just run out.
    for (;;) {
        uint8_t posted, flag = 0;
        if (ReadBoardByte(board, c + ctl::kPosted, &posted) != 0 ||
            (posted != 0 && ReadBoardByte(board, c + ctl::kReplyFlag, &flag) != 0))
            break;
        if (posted != 0) {
            if (flag == ctl::kFirmwareFlag) {
                replied = true;
                break;
            }
            // A flag value other than the firmware's is not the reply awaited here; it is cleared
            // and the wait goes on under the same timer.
            if (flag != 0 && memmovb(board, c + ctl::kReplyFlag, 0) != 0)
                break;
        }
        if (TimerExpired())
            break;
        short_delay(PollingLoopDelay);
    }
    if (shown)
        DebugTimerCountdown(nullptr);
    if (!replied) {
        // The message buffer still holds the command at this point, so the failure names the class
        // and command that went unanswered.
        FailBoard(board, kErrNoReply, kFromFirmware, message[fwmsg::kClass], message[fwmsg::kCommand]);
        return 1;
    }
    // Cleared before the reply is copied: a read refused below then leaves its own error standing.
    board->error_code = 0;
    if (memread_str(board, message + fwmsg::kReplyClass, vb0(board) + fwmsg::kReplyHeader, fwmsg::kHeaderSize) !=
            fwmsg::kHeaderSize ||
        memread_str(board, message + fwmsg::kReplyDataAt, vb0(board) + fwmsg::kReplyData, fwmsg::kDataSize) !=
            fwmsg::kDataSize)
        return 1;
    // The reply flag is cleared only after both parts of the reply are copied out. The values of
    // the two reads are dropped; only the accesses themselves matter.
    memreadb(board, c + ctl::kClearIrq);
    memmovb(board, c + ctl::kReplyFlag, 0);
    memreadb(board, c + ctl::kReplyFlag);
    if (board->device_type == kDevQlx)
        QLX_DoGlobalRearm();
    if (DebugEnabled(DBIT(14)))
        show_reply(board, message, "");
    if (DebugEnabled(DBIT(18)))
        DumpBytes(message + fwmsg::kReplyDataAt, fwmsg::kDataSize);
    return 0;
}

// Sends a command and waits for its reply in the same buffer, which must therefore hold the full
// kSize bytes, not just the command part. Returns 0 only if both halves succeed.
int WriteSRAMMessage(BoardRecord *board, uint8_t *message) {
    if (SendMsgToFirmware(board, message) != 0)
        return 1;
    return GetMsgFromFirmware(board, message);
}

void StartSramTkiFirmware(BoardRecord *board) {
    // Flags 4, 512 and 2 are each enough alone; flag 8 counts only for firmware other than cspe1,
    // compared without regard to case. With flag 8 alone and "CSPE1" nothing is sent, while flags
    // 8 and 2 together send the message even then.
    const bool wanted = PFlagIsSet(board, 4) ||
        (PFlagIsSet(board, 8) && stricmp(board->firmware_name, kE1CspFirmware) != 0) || PFlagIsSet(board, 512) ||
        PFlagIsSet(board, 2);
    if (!wanted)
        return;
    uint8_t m[fwmsg::kSize];
    trunk_message(m, kStartTrunkFirmware);
    // A failure is only logged here, since the function returns nothing; the board's error_code
    // still records it for the caller.
    if (WriteSRAMMessage(board, m) != 0)
        Logger("\nWARNING: Start TKI Firmware failed on board %x\n", board->board_id);
}

void SendXmitNetAlarm(BoardRecord *board) {
    if (!PFlagIsSet(board, 4) && !PFlagIsSet(board, 8))
        return;
    // Indexed by alarm_kind: 2 and 4 give '<', 3 and 5 give '>', 6 gives 'E' and 7 gives 'G'.
    // Kinds 0 and 1, and those from 8 up, give 0, which means that no message is sent.
    static const uint8_t kCommands[8] = {0, 0, '<', '>', '<', '>', 'E', 'G'};
    const uint8_t command = board->alarm_kind < 8 ? kCommands[board->alarm_kind] : 0;
    if (command == 0)
        return;
    uint8_t m[fwmsg::kSize];
    trunk_message(m, command);
    if (WriteSRAMMessage(board, m) != 0)
        Logger("\nWARNING: Xmit Net Alarm failed on board %x\n", board->board_id);
}

void DumpFirmwareMsgs(BoardRecord *board) {
    // Zeroed because the result of the read is not tested: a board with neither access mode leaves
    // the buffer untouched, and zeros are then printed.
    uint8_t m[fwmsg::kSize] = {};
    memread_str(board, m, vb0(board) + fwmsg::kBlock, fwmsg::kSize);
    show_command(board, m, "\n");
    show_reply(board, m, "\n");
    DumpBytes(m + fwmsg::kData, fwmsg::kDataSize);
    DumpBytes(m + fwmsg::kReplyDataAt, fwmsg::kDataSize);
}
