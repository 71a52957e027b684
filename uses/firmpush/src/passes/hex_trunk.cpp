// Trunk boards over the port protocol: their Intel-HEX firmware sent line
// by line as port-protocol messages (data records only, each checked
// against its checksum), the downloaded firmware started, and the board's
// download information read back.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "fp_boardio.h"
#include "fp_display.h"
#include "fp_fwl.h"
#include "fp_passes.h"
#include "fp_product.h"

namespace {
int line_counter = 0;  // lines of all hex downloads of the run

constexpr uint16_t kErrHex = 33;
constexpr unsigned kMaxLine = 600;  // a record of 255 data bytes with its line end
constexpr uint8_t kHexMessage = 3;

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The two-digit value at text, or -1.
int hex_pair(const char *text) {
    const int hi = hex_digit(text[0]), lo = hi < 0 ? -1 : hex_digit(text[1]);
    return lo < 0 ? -1 : hi * 16 + lo;
}

char error_text[64];

struct Carry {
    char text[kMaxLine];
    unsigned length = 0;
};
Carry carry[kMaxBoards + 1];
Carry &carry_of(const BoardRecord *b) { return carry[static_cast<size_t>(b - BoardData) % (kMaxBoards + 1)]; }

// The text held for the board, as one line without its line end.
void send_carried_line(BoardRecord *b, Carry &c) {
    char line[kMaxLine + 1];
    std::memcpy(line, c.text, c.length);
    line[c.length] = '\0';
    c.length = 0;
    for (size_t end = std::strlen(line); end && line[end - 1] == '\r'; --end)
        line[end - 1] = '\0';
    ++line_counter;
    if (line[0])
        DownloadHexRecord(b, line);
}
}  // namespace

int InTKI1xxPass(BoardRecord *b, int pass) {
    return b->runtime_pass == static_cast<uint32_t>(pass) && b->device_type == kDevTrunkCcm;
}

int Tki1xx_PrepBoard(BoardRecord *b) {
    b->download_file = b->firmware_file;
    b->file_block = nullptr;
    b->file_start = 0;
    b->read_fn = ReadFileIntoBuffer;
    b->send_fn = Tki1xx_SendHexRecord;
    b->check_fn = Tki1xx_HexRecordReply;
    if (b->piece_size == 0)
        b->piece_size = kMaxLine;
    SetProductId(b);
    GetBoardName(b, 0);
    if (AssignFirmwareFile(b) != 0)
        DisplayBegunDownloading();
    return 0;
}

// A record the file ended inside is still held when the download is done:
// it is checked as the file's last line, so that a cut file stops its board
// instead of starting it without its end.
int Tki1xx_Start(BoardRecord *b) {
    Carry &c = carry_of(b);
    if (c.length) {
        send_carried_line(b, c);
        if (b->error_code != 0)
            return 1;
    }
    return CCM_StartDnldFirmware(b);
}

int Tki1xx_Pause() {
    short_delay(500);
    return 0;
}

int Tki1xx_Check(BoardRecord *b) {
    CCM_GetDownloadInfo(b);
    CCM_ClearInterruptLine(b);
    b->network_channels = 24;
    return 0;
}

int str2hex(const char *line, uint8_t *message, const char **error) {
    *error = nullptr;
    if (line[0] != ':') {
        *error = "Bad record format - no colon";
        return -1;
    }
    const size_t length = std::strlen(line);
    const int n = length >= 3 ? hex_pair(line + 1) : -1;
    // The count, address, type, n data pairs and the checksum pair.
    if (n < 0 || length < 11 + 2 * static_cast<size_t>(n)) {
        *error = "Bad record format - line too short";
        return -1;
    }
    const int addr_hi = hex_pair(line + 3), addr_lo = hex_pair(line + 5), type = hex_pair(line + 7);
    if (addr_hi < 0 || addr_lo < 0 || type < 0) {
        *error = "Bad record format - not hexadecimal";
        return -1;
    }
    unsigned sum = static_cast<unsigned>(addr_hi + addr_lo);
    for (int i = 0; i < n; ++i) {
        const int v = hex_pair(line + 9 + 2 * i);
        if (v < 0) {
            *error = "Bad record format - not hexadecimal";
            return -1;
        }
        message[6 + i] = static_cast<uint8_t>(v);
        sum += static_cast<unsigned>(v);
    }
    message[0] = kHexMessage;
    message[1] = static_cast<uint8_t>(n);
    message[2] = static_cast<uint8_t>(sum >> 8);
    message[3] = static_cast<uint8_t>(sum);
    message[4] = static_cast<uint8_t>(addr_hi);
    message[5] = static_cast<uint8_t>(addr_lo);
    const int read = hex_pair(line + 9 + 2 * n);
    const uint8_t calc = static_cast<uint8_t>(-(sum + static_cast<unsigned>(type) + static_cast<unsigned>(n)));
    if (read != calc) {
        std::snprintf(error_text, sizeof error_text, "Bad checksum! read: %02X calc: %02X", read < 0 ? 0 : read, calc);
        *error = error_text;
        return -(n + 6);
    }
    return type == 0 ? n + 6 : 0;
}

void DownloadHexRecord(BoardRecord *b, const char *line) {
    uint8_t message[6 + 255];
    const char *error = nullptr;
    const int length = str2hex(line, message, &error);
    if (length > 0) {
        write_ccm_msg(b, message, static_cast<unsigned>(length));
    } else if (length < 0) {
        handle_error(b, kErrHex, 0);
        Logger("\nWCQ%04d: Board %x - %s on line #%d\n", kErrHex, b->board_id, error, line_counter);
    }
    if (b->error_code != 0 && DebugEnabled(DBIT(5)) && length != 0) {
        Logger("\nhex: %s\nbin: ", line);
        DumpBytes(message, length > 0 ? static_cast<unsigned>(length) : 6);
    }
}

// Whether text (n characters) already holds a whole record.
bool whole_record(const char *text, unsigned n) {
    if (n < 3 || text[0] != ':')
        return n > 0 && text[0] != ':';
    const int count = hex_pair(text + 1);
    return count < 0 || n >= 11 + 2 * static_cast<unsigned>(count);
}

int Tki1xx_SendHexRecord(BoardRecord *b, const uint8_t *data, unsigned length) {
    // The line ends at the first newline or NUL among the bytes left. A line
    // cut by the end of the file buffer is kept until the rest comes.
    Carry &c = carry_of(b);
    unsigned n = 0;
    while (n < length && data[n] != '\n' && data[n] != '\0')
        ++n;
    const unsigned room = kMaxLine - c.length;
    const unsigned kept = n < room ? n : room;
    std::memcpy(c.text + c.length, data, kept);
    c.length += kept;
    if (n == length && !whole_record(c.text, c.length) && c.length < kMaxLine)
        return static_cast<int>(n);
    send_carried_line(b, c);
    return static_cast<int>(n < length ? n + 1 : n);
}

int Tki1xx_HexRecordReply(BoardRecord *) { return 0; }

void ResetHexTrunk() {
    line_counter = 0;
    for (Carry &c : carry)
        c.length = 0;
}
