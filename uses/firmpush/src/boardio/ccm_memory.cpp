// Memory of a CCM board through its boot ROM: reads of a byte, of bytes and
// of words with their replies checked, and writes of bytes, words and
// blocks in pieces, each piece acknowledged by the board.
#include "fp_boardio.h"
#include "gpio.h"
#include "kvbytes.h"

namespace {
constexpr uint8_t kReadMemory = 0x04, kWriteMemory = 0x03;
// Memory reply: type, size (2, little-endian), data.
constexpr unsigned kReplySize = 1, kReplyData = 3;
constexpr uint32_t kPieceDefault = 32767, kPieceChunked = 128, kPieceHexBoot = 1;

// A board address in message order: segment low, high, offset low, high.
void put_address(uint8_t *p, uint32_t address) {
    kvrn::put_u16le(p, 0, address >> 16);
    kvrn::put_u16le(p, 2, address & 0xFFFF);
}

void acknowledge_reply(const BoardRecord *board) { outp(board->port + ccm::kTaken, 0); }

// Sends a read of count bytes (at most 255) at address and takes the
// board's reply: its length in CcmReply(), or 0 when the board has failed
// already, the request was not taken or no reply came.
uint16_t request_read(BoardRecord *board, uint32_t address, unsigned count) {
    if (board->error_code != 0)
        return 0;
    uint8_t msg[7] = {kReadMemory, static_cast<uint8_t>(count), 0};
    put_address(msg + 3, address);
    if (write_ccm_msg(board, msg, sizeof msg) != 0)
        return 0;
    return read_ccm_reply(board);
}

// Sends a read of count bytes and takes the memory reply; the bytes copied
// are the fewest of the size the board gives, the bytes it sent and the
// bytes asked for, and a size unlike the request is a violation.
unsigned read_block(BoardRecord *board, uint8_t *out, uint32_t address, unsigned count, unsigned *size) {
    *size = 0;
    const uint16_t n = request_read(board, address, count);
    if (n == 0)
        return 0;
    const uint8_t *r = CcmReply();
    unsigned copied = 0;
    if (n < kReplyData + 1) {
        FailBoard(board, ccm::kErrViolation, ccm::kReadFraming);
    } else if (r[0] != ccm::kReplyMemory) {
        FailBoard(board, ccm::kErrViolation, ccm::kReadFormat, r[1]);
    } else {
        *size = kvrn::get_u16le(r, kReplySize);
        copied = *size;
        if (copied > n - kReplyData)
            copied = n - kReplyData;
        if (copied > count)
            copied = count;
        for (unsigned i = 0; i < copied; ++i)
            out[i] = r[kReplyData + i];
        if (*size != count)
            FailBoard(board, ccm::kErrViolation, ccm::kReadFormat, static_cast<int>(*size));
    }
    acknowledge_reply(board);
    return copied;
}

void write_message(BoardRecord *board, uint32_t address, const uint8_t *data, unsigned n) {
    uint8_t msg[7] = {kWriteMemory};
    put_address(msg + 1, address);
    for (unsigned i = 0; i < n; ++i)
        msg[5 + i] = data[i];
    write_ccm_msg(board, msg, 5 + n);
}
}  // namespace

uint32_t CcmAdvanceAddress(uint32_t address, uint32_t n) {
    uint32_t segment = address >> 16;
    uint32_t offset = (address & 0xFFFF) + n;
    segment += (offset >> 16) * 0x1000;
    offset &= 0xFFFF;
    return (segment & 0xFFFF) << 16 | offset;
}

uint8_t CCM_ReadOneByte(BoardRecord *board, uint32_t address) {
    const uint16_t n = request_read(board, address, 1);
    if (n == 0)
        return 0;
    const uint8_t *r = CcmReply();
    uint8_t value = 0;
    if (n != kReplyData + 1) {
        FailBoard(board, ccm::kErrViolation, ccm::kReadFraming);
    } else if (r[0] != ccm::kReplyMemory) {
        FailBoard(board, ccm::kErrViolation, ccm::kReadFormat, r[1]);
    } else {
        value = r[kReplyData];
        if (DebugEnabled(DBIT(1)))
            Logger("\n<%x>: code = 0x%02x; size = %d; data = 0x%02x", board->port, r[0], r[1], value);
    }
    acknowledge_reply(board);
    return value;
}

unsigned CCM_ReadBytes(BoardRecord *board, uint8_t *buffer, uint32_t address, unsigned count) {
    if (count > 255)
        count = 255;
    unsigned size = 0;
    const unsigned copied = read_block(board, buffer, address, count, &size);
    if (copied > 0 && DebugEnabled(DBIT(1)))
        Logger("\n<%x>: code = %02xh; size = %d", board->port, CcmReply()[0], size);
    return copied;
}

unsigned CCM_ReadWords(BoardRecord *board, uint16_t *buffer, uint32_t address, unsigned words) {
    if (words > 127)
        words = 127;
    uint8_t bytes[254];
    unsigned size = 0;
    const unsigned n = read_block(board, bytes, address, 2 * words, &size) / 2;
    for (unsigned i = 0; i < n; ++i)
        buffer[i] = static_cast<uint16_t>(kvrn::get_u16le(bytes, 2 * i));
    if (n > 0 && DebugEnabled(DBIT(1))) {
        Logger("\n<%x>: code = %02xh; size = %d data: ", board->port, CcmReply()[0], size);
        for (unsigned i = 0; i < n; ++i)
            Logger("%04X ", buffer[i]);
    }
    return n;
}

void CCM_WriteOneByte(BoardRecord *board, uint32_t address, uint8_t value) {
    if (board->error_code != 0)
        return;
    write_message(board, address, &value, 1);
}

void CCM_WriteOneWord(BoardRecord *board, uint32_t address, uint16_t value) {
    if (board->error_code != 0)
        return;
    const uint8_t two[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    if (board->flags & ccm::kFlagHexBoot) {
        write_message(board, address, two, 1);
        write_message(board, CcmAdvanceAddress(address, 1), two + 1, 1);
    } else {
        write_message(board, address, two, 2);
    }
}

void CCM_WriteMemory(BoardRecord *board, uint32_t address, const uint8_t *data, uint32_t count) {
    uint32_t piece_size = kPieceDefault;
    if (board->flags & ccm::kFlagChunking)
        piece_size = (board->flags & ccm::kFlagHexBoot) ? kPieceHexBoot : kPieceChunked;
    while (count > 0 && board->error_code == 0) {
        const uint32_t piece = count < piece_size ? count : piece_size;
        if (DebugEnabled(DBIT(12)))
            Logger("\n<%x>: %d byte%s to RAM: ", board->port, piece, piece == 1 ? "" : "s");
        uint8_t header[5] = {kWriteMemory};
        put_address(header + 1, address);
        write_ccm(board, ccm::kControl, 0x00);
        write_ccm_str(board, header, sizeof header);
        write_ccm_str(board, data, piece);
        write_ccm(board, ccm::kControl, 0xFF);
        take_write_ack(board);
        address = CcmAdvanceAddress(address, piece);
        data += piece;
        count -= piece;
    }
}
