// Four-channel daughterboards: their firmware, an Intel-HEX file whose
// digits are stored substituted, sent in 48-byte pieces through messages to
// the runtime firmware of their base board between an unlink and a link;
// and the ANI-off and speakerphone-mode messages some of them take.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "fp_discovery.h"
#include "fp_display.h"
#include "fp_fwl.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_product.h"
#include "fp_settings.h"

namespace {
// Looked up by id and revision together; the row with id 0xFFFF ends the search.
struct DbFirmwareRow {
    uint32_t id;
    uint32_t revision;
    const char *file;
};
const DbFirmwareRow Zp7Firmware[] = {
    {0x17, 0, "zp7_17.hex"}, {0x18, 0, "zp7_18.hex"}, {0x18, 1, "zp7_18b.hex"}, {0x16, 0, "zp7_16.hex"},
    {0x15, 0, "zp7_15.hex"}, {0x14, 0, "zp7_14.hex"}, {0x1A, 0, "zp7_1a.hex"},  {0x1C, 0, "zp7_1c.hex"},
    {0x1B, 0, "zp7_1b.hex"}, {0x31, 0, "zp7_31.hex"}, {0xFFFF, 0, nullptr},
};

// The stored digit (code 48 + index) to its hexadecimal digit; codes that
// are no stored digit stay as they are.
const uint8_t DbDigits[24] = {'7', 'C', '2', '9', 'E', '0', 'B', '4', 'F', '1', ':', ';',
                              '<', '=', '>', '?', '@', '5', 'A', '3', 'D', '8', '6', 'W'};

// In an Intel-HEX record the colon and the eight digits of length, address and type fill columns 1
// to 9, so the digits from column 10 on, data and checksum, are the substituted ones.
constexpr unsigned kHeaderBytes = 76, kPieceBytes = 48, kFirstStoredColumn = 10;
constexpr uint8_t kDbClass = 17, kUnlink = 2, kDownload = 3, kLink = 4, kUpdateParameter = 5;
constexpr uint16_t kErrMessage = 25, kErrNoFile = 26, kErrNoFirmware = 27, kErrBadHeader = 28;
constexpr uint32_t kPFlagDaughter = 0x10000, kPFlagRevision = 0x8000000;
constexpr uint8_t kSpeakerphoneId = 0x14;
constexpr uint8_t kAniIds[] = {0x14, 0x15, 0x16, 0x18, 0x19, 0x1C};

// The last download message of each board, whose reply its check reads.
uint8_t last_messages[kMaxBoards + 1][fwmsg::kSize];
// b must point into BoardData, as its offset there picks the slot; the modulo keeps the index
// within the array.
uint8_t *last_message(const BoardRecord *b) {
    return last_messages[static_cast<size_t>(b - BoardData) % (kMaxBoards + 1)];
}

// Words go in low byte first: 0x0102 as word1 puts 0x02 in m[1] and 0x01 in m[2]. The rest is
// zeroed, so the status bytes 12 and 13 start as 0, the value for success.
void header(uint8_t *m, uint8_t byte0, uint16_t word1, uint8_t byte3, uint16_t word4, uint8_t command) {
    std::memset(m, 0, fwmsg::kSize);
    m[0] = byte0;
    m[1] = static_cast<uint8_t>(word1);
    m[2] = static_cast<uint8_t>(word1 >> 8);
    m[3] = byte3;
    m[4] = static_cast<uint8_t>(word4);
    m[5] = static_cast<uint8_t>(word4 >> 8);
    m[6] = command;
    m[7] = 0xFF;
}

uint16_t reply_status(const uint8_t *m) { return static_cast<uint16_t>(m[12] | m[13] << 8); }

int message_failed(BoardRecord *b, const uint8_t *m) {
    FailBoard(b, kErrMessage, 2, m[0], m[6], reply_status(m));
    return 1;
}

// Sends a message and checks its status: 0 or 1 (the board failed).
int exchange(BoardRecord *b, uint8_t *m) {
    if (WriteSRAMMessage(b, m) != 0)
        return 1;
    return reply_status(m) != 0 ? message_failed(b, m) : 0;
}

// The replies of a message that may come in several: 0 or 1.
int exchange_all(BoardRecord *b, uint8_t *m) {
    // A failed first send is tried once more after a pause, with the error code cleared; a second
    // failure returns 1.
    if (SendMsgToFirmware(b, m) != 0) {
        DoMediumDelay(DBMessageDelay);
        b->error_code = 0;
        if (SendMsgToFirmware(b, m) != 0)
            return 1;
    }
    // Each reply overwrites m, and the loop goes on until byte 15 is 0xFF; a nonzero status in one
    // of them ends it with 1.
    do {
        if (GetMsgFromFirmware(b, m) != 0)
            return 1;
        if (reply_status(m) != 0) {
            message_failed(b, m);
            if (AnyDebugEnabled())
                DumpFirmwareMsgs(b);
            return 1;
        }
    } while (m[fwmsg::kReplyByte15] < 0xFF);
    return 0;
}

void mark(BoardRecord *b, const char *why) {
    if (AnyDebugEnabled())
        Logger("\nMarked board %x for re-download due to %s", b->board_id, why);
    MarkBoardForRedownload(b);
}

const char *GetDBFirmwareName(const BoardRecord *b) {
    const uint32_t revision = PFlagIsSet(b, kPFlagRevision) ? 1 : 0;
    for (const DbFirmwareRow *r = Zp7Firmware; r->id != 0xFFFF; ++r)
        if (r->id == b->daughterboard_id && r->revision == revision)
            return r->file;
    return nullptr;
}

// The i-th NUL-terminated text of the header, or null.
const char *header_text(const char *h, int i) {
    // Skips i texts with their NULs: after "arin" and its NUL, text 1 starts at offset 5. Null is
    // returned when the next text would start at byte 76 or later.
    unsigned at = 0;
    for (int k = 0; k < i; ++k) {
        while (at < kHeaderBytes && h[at])
            ++at;
        if (++at >= kHeaderBytes)
            return nullptr;
    }
    return h + at;
}

// A file set for the board goes before the table's default. The name is copied first because
// FindFile puts the found path into daughterboard_file, which may be the name's own source.
int get_hexf(BoardRecord *b) {
    char name[kFoundPathSize];
    if (!b->daughterboard_file[0]) {
        const char *def = GetDBFirmwareName(b);
        if (!def) {
            handle_error(b, kErrNoFirmware, 0);
            return 1;
        }
        CopyBounded(name, sizeof name, def);
    } else {
        CopyBounded(name, sizeof name, b->daughterboard_file);
    }
    if (FindFile(3, b->daughterboard_file, nullptr, name, sizeof b->daughterboard_file, sizeof name) != 0) {
        handle_error(b, kErrNoFile, 0);
        return 1;
    }
    // The name kept is the file name in capitals, without directory and last extension:
    // zp7_18b.hex becomes ZP7_18B.
    const char *base = std::strrchr(b->daughterboard_file, '/');
    CopyBounded(b->daughterboard_fw_name, sizeof b->daughterboard_fw_name, base ? base + 1 : b->daughterboard_file);
    strupr(b->daughterboard_fw_name);
    if (char *dot = std::strrchr(b->daughterboard_fw_name, '.'))
        *dot = '\0';
    const int fd = ::open(b->daughterboard_file, O_RDONLY);
    if (fd < 0) {
        handle_error(b, kErrNoFile, 0);
        return 1;
    }
    // The header texts, held within their 76 bytes.
    char h[kHeaderBytes + 1] = {};
    const ssize_t n = ::read(fd, h, kHeaderBytes);
    ::close(fd);
    // h is one byte longer than the read and zeroed, so these searches stay terminated even after
    // a short or failed read, which the next test refuses. Text 1 is the start in decimal, text 3
    // the version in hexadecimal.
    const char *start = header_text(h, 1), *version = header_text(h, 3);
    if (n < static_cast<ssize_t>(kHeaderBytes) || std::strcmp(h, "arin") != 0 || !start || !version) {
        handle_error(b, kErrBadHeader, 0);
        return 1;
    }
    b->file_start = static_cast<uint16_t>(asc2dec(start));
    b->daughterboard_version = asc2hex(version);
    return 0;
}

int unlinkfw(BoardRecord *b) {
    if (b->error_code != 0)
        return 1;
    uint8_t m[fwmsg::kSize];
    header(m, kDbClass, b->daughterboard_segment, b->daughterboard_id, 0, kUnlink);
    return exchange(b, m);
}
}  // namespace

// Codes outside 48 to 70, such as line ends, pass unchanged.
uint8_t DbDigit(uint8_t c) { return c >= 48 && c <= 70 ? DbDigits[c - 48] : c; }

// kDbAlways alone keeps a board out; with kDbForce set the board takes part whatever kDbAlways
// says.
int Active4ChanDb(BoardRecord *b, int pass) {
    return Automatic4chanDbDnld && InStartFwlPass(b, pass) && PFlagIsSet(b, kPFlagDaughter) &&
        ((b->flags & pflag::kDbForce) || !(b->flags & pflag::kDbAlways));
}

int InAniMsgPass(BoardRecord *b, int pass) {
    if (!Active4ChanDb(b, pass))
        return 0;
    for (uint8_t id : kAniIds)
        if (b->daughterboard_id == id)
            return 1;
    return 0;
}

int InSpeakerphoneModePass(BoardRecord *b, int pass) {
    return Active4ChanDb(b, pass) && b->daughterboard_id == kSpeakerphoneId;
}

// The file is found and its header checked before the unlink is sent, so a missing or bad file
// leaves the firmware linked. download_file stays null on failure.
int PrepareFor4ChanDnld(BoardRecord *b) {
    b->download_file = nullptr;
    if (get_hexf(b) != 0 || unlinkfw(b) != 0)
        return 1;
    b->download_file = b->daughterboard_file;
    b->piece_size = kPieceBytes;
    b->read_fn = ReadDBFileIntoBuffer;
    b->send_fn = DownloadDbFWLRecord;
    b->check_fn = GetDbDnload;
    return 0;
}

int ReadDBFileIntoBuffer(BoardRecord *b, FileBlock *block) {
    const int n = ReadFileIntoBuffer(b, block);
    // The column lives in the block because a record can run across 48-byte pieces and its count
    // must go on in the next one. The colon sets 0 and is then counted as 1. A negative n skips
    // the loop and is passed on.
    for (int i = 0; i < n; ++i) {
        uint8_t &c = block->buffer[i];
        if (c == ':')
            block->column = 0;
        ++block->column;
        if (block->column >= kFirstStoredColumn)
            c = DbDigit(c);
    }
    return n;
}

int DownloadDbFWLRecord(BoardRecord *b, const uint8_t *data, unsigned length) {
    if (length > kPieceBytes)
        length = kPieceBytes;
    uint8_t m[fwmsg::kSize];
    header(m, kDbClass, b->daughterboard_segment, static_cast<uint8_t>(length), 0, kDownload);
    std::memcpy(m + fwmsg::kData, data, length);
    if (SendMsgToFirmware(b, m) != 0)
        return -1;
    // Kept for GetDbDnload, which reads the reply into the same slot; each board holds one
    // message, so its check must come before its next send.
    std::memcpy(last_message(b), m, fwmsg::kSize);
    return static_cast<int>(length);
}

int GetDbDnload(BoardRecord *b) {
    uint8_t *m = last_message(b);
    if (GetMsgFromFirmware(b, m) != 0)
        return 1;
    return reply_status(m) != 0 ? message_failed(b, m) : 0;
}

// A failed link does not fail the task: the board is marked for another download and 0 is
// returned.
int LinkDbFirmware(BoardRecord *b) {
    uint8_t m[fwmsg::kSize];
    header(m, kDbClass, b->daughterboard_segment, b->daughterboard_id, 0, kLink);
    if (exchange(b, m) != 0)
        mark(b, "failed Link command");
    return 0;
}

int SetAniOff(BoardRecord *b) {
    uint8_t m[fwmsg::kSize];
    header(m, b->daughterboard_id, 1, 0, 0, kUpdateParameter);
    if (exchange_all(b, m) != 0)
        mark(b, "failed ANI-off command");
    return 0;
}

int SendSpeakerphoneModeMsg(BoardRecord *b) {
    // Nothing is sent to another kind of daughterboard or to a board already in error.
    if (b->daughterboard_id != kSpeakerphoneId || b->error_code != 0)
        return 1;
    // Only mode 2 disables; other modes send 0 and enable.
    const uint16_t disable = GetSpeakerphoneMode() == 2 ? 1 : 0;
    if (DebugEnabled(DBIT(5)))
        Logger("\nBoard %x: %s Speakerphone Mode", b->board_id, disable ? "Disabling" : "Enabling");
    uint8_t m[fwmsg::kSize];
    header(m, b->daughterboard_id, 7, 0, disable, kUpdateParameter);
    if (exchange_all(b, m) != 0)
        mark(b, "Speakerphone command failure");
    return 0;
}

int PauseForDbFwSanity() {
    DoMediumDelay(DBMessageDelay);
    return 0;
}
