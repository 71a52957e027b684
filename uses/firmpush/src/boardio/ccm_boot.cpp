// The boot-ROM commands of a CCM board: reset, board status, download
// information, the firmware download start and stop, the start of the
// loaded code, the interrupt line and the network alarm bytes.
#include "fp_boardio.h"
#include "fp_options.h"
#include "fp_settings.h"
#include "gpio.h"
#include "kvbytes.h"

namespace {
// Status reply: type, status, version (4, big-endian), RAM size (2), boot
// diagnostic code, board type.
namespace status {
constexpr unsigned kStatus = 1, kVersion = 2, kRam = 6, kDiag = 8, kBoardType = 9, kMinSize = 10;
}
constexpr uint8_t kSecondSpan = 0x40, kNotTrunkBoard = 0x80;
constexpr uint32_t kTrunkProductId = 0x18100;
constexpr unsigned kDownloadInfoMinSize = 4;

void acknowledge_reply(const BoardRecord *board) { outp(board->port + ccm::kTaken, 0); }

// A reply that is neither the one asked for nor an error report.
void show_odd_reply(const BoardRecord *board, const char *what, uint16_t n) {
    Logger("\nBoard %x: %d byte reply to %s:\n          > ", board->board_id, n, what);
    for (unsigned i = 0; i < n % 32u; ++i)
        Logger("%02X ", CcmReply()[i]);
    Logger("<\n");
}

// The error report (type 9, two bytes) or any other unexpected reply.
void refuse_reply(BoardRecord *board, const char *what, uint16_t n) {
    const uint8_t *r = CcmReply();
    if (r[0] == ccm::kReplyError && n == 2) {
        Logger("\nBoard %x: error message %02X from board\n", board->board_id, r[1]);
        FailBoard(board, ccm::kErrViolation, ccm::kBadStatus, r[1]);
    } else {
        show_odd_reply(board, what, n);
        FailBoard(board, ccm::kErrViolation, ccm::kBadStatus);
    }
}

void take_status(BoardRecord *board, const uint8_t *r) {
    const uint32_t version = kvrn::get_u32be(r, status::kVersion);
    board->ccm_version = version;
    board->flags |= version == ccm::kHexBootVersion ? ccm::kFlagChunking | ccm::kFlagHexBoot : ccm::kFlagChunking;
    if (!(r[status::kBoardType] & kNotTrunkBoard)) {
        board->segment_count = (r[status::kStatus] & kSecondSpan) ? 1 : 0;
        SetBoardType(board, kDevTrunkCcm);
        board->product_id = kTrunkProductId + board->segment_count;
        board->flags &= ~ccm::kFlagStatusValid;
        // A trunk board is loaded by the trunk tasks of the first pass,
        // whatever pass its configuration gave the port.
        board->extension_pass = board->runtime_pass = 0;
    }
    const unsigned kilobytes =
        board->device_type == kDevTrunkCcm ? r[status::kRam] >> 2u : r[status::kRam] * 256u + r[status::kRam + 1];
    board->memory_base = static_cast<uint32_t>(kilobytes - 8) << 22;
    if (DebugEnabled(DBIT(0))) {
        Logger("\nBoard %x: %dK bytes RAM; board type 0x%02x; ", board->board_id, kilobytes, r[status::kBoardType]);
        KelvarinVersion(1, 0, version);
        Logger("          status = 0x%02x; boot diag. code 0x%02X", r[status::kStatus], r[status::kDiag]);
    }
}

// The hex start record: 0x01, then a type-03 record of the segment with its checksum.
void send_hex_start(BoardRecord *board, uint16_t segment) {
    uint8_t rec[] = {0x01, 0x04, 0x00, 0x00, 0x03, static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment),
                     0x00, 0x00, 0x00};
    unsigned sum = 0;
    for (int i = 1; i <= 8; ++i)
        sum += rec[i];
    rec[9] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
    write_ccm_msg(board, rec, sizeof rec);
}

// A segment:offset pointer as a linear address.
uint32_t linear(uint32_t pointer) { return (pointer >> 16) * 16u + (pointer & 0xFFFFu); }
}  // namespace

void ResetCCMDevice(BoardRecord *board) {
    if (board->error_code != 0)
        return;
    inp(board->port + ccm::kCommand);
    short_delay(BriefPauseTime);
    int status = inp(board->port + ccm::kStatus);
    bool ok = status >= 0 && (status & ccm::kInReset) != 0;
    if (!ok) {
        if (DebugEnabled(DBIT(0)))
            Logger("\nBoard %x - not reset", board->board_id);
    } else {
        inp(board->port + ccm::kReleaseReset);
        short_delay(BriefPauseTime);
        status = inp(board->port + ccm::kStatus);
        ok = status >= 0 && (status & ccm::kInReset) == 0;
        if (!ok && DebugEnabled(DBIT(0)))
            Logger("\nBoard %x - reset not cleared", board->board_id);
    }
    if (ok)
        return;
    if (GetIgnoreMissingBoards(board) == 1)
        board->error_code = 255;
    else
        handle_error(board, ccm::kErrNoReset, 0);
}

void CCM_GetBoardStatus(BoardRecord *board) {
    if (board->error_code != 0)
        return;
    write_ccm(board, ccm::kCommand, ccm::kCmdGetStatus);
    const uint16_t n = read_ccm_reply(board);
    if (n == 0) {
        Logger("\nBoard %x: no reply to Get Board Status\n", board->board_id);
        return;
    }
    acknowledge_reply(board);
    const uint8_t *r = CcmReply();
    if (r[0] == ccm::kReplyStatus && n >= status::kMinSize)
        take_status(board, r);
    else
        refuse_reply(board, "Get Board Status", n);
}

void CCM_GetDownloadInfo(BoardRecord *board) {
    if (board->error_code != 0)
        return;
    write_ccm(board, ccm::kCommand, ccm::kCmdGetDownloadInfo);
    const uint16_t n = read_ccm_reply(board);
    if (n == 0) {
        Logger("\nBoard %x: no reply to Get Download Information\n", board->board_id);
        return;
    }
    acknowledge_reply(board);
    const uint8_t *r = CcmReply();
    if (r[0] == ccm::kReplyDownloadInfo && n >= kDownloadInfoMinSize)
        board->firmware_version = (((r[3] * 16u + r[1]) * 256u + r[2]) & 0x3FFFu) << 16;
    else
        refuse_reply(board, "Get Download Info", n);
}

int CCM_StartDnldFirmware(BoardRecord *board) {
    static const uint8_t start[] = {0x02, 0x20, 0x00};
    write_ccm_msg(board, start, sizeof start);
    return 0;
}

void CCM_StopDnldFirmware(BoardRecord *board) { write_ccm(board, ccm::kCommand, ccm::kCmdStopDownload); }

// The start segment is taken from the linear sum of the start address, the
// boot offset and the top of RAM, so an offset part moves the segment by
// paragraphs and never by bytes.
void CCM_Startboot(BoardRecord *board, uint32_t start) {
    if (board->error_code != 0)
        return;
    const uint32_t v = linear(start) + linear(0x02000000u) + linear(board->memory_base);
    const auto segment = static_cast<uint16_t>(v >> 4);
    if (board->flags & ccm::kFlagHexBoot) {
        send_hex_start(board, segment);
        static const uint8_t end[] = {0x01, 0x00, 0x00, 0x00, 0x01, 0xFF};
        if (board->error_code == 0)
            write_ccm_msg(board, end, sizeof end);
    } else {
        const uint8_t msg[] = {0x02, static_cast<uint8_t>(segment), static_cast<uint8_t>(segment >> 8)};
        write_ccm_msg(board, msg, sizeof msg);
    }
    board->flags &= ~(ccm::kFlagChunking | ccm::kFlagHexBoot);
}

int CCM_ClearInterruptLine(BoardRecord *board) { return inp(board->port + ccm::kClearInt); }

void CCM_XmitNetAlarm(BoardRecord *board) {
    struct AlarmByte {
        unsigned offset;
        uint8_t value;
    };
    static const AlarmByte kAlarm[8] = {{0, 0},    {0, 0},    {6, 0x60}, {6, 0x20},
                                        {6, 0x60}, {6, 0x20}, {4, 0x60}, {4, 0x20}};
    if (board->alarm_kind < 2 || board->alarm_kind > 7)
        return;
    const AlarmByte &a = kAlarm[board->alarm_kind];
    outp(board->port + a.offset, a.value);
}
