// The byte channel to a CCM board: the status handshake of single bytes,
// framed messages with their acknowledge, and the reading of a framed reply
// with the board's communication tests answered on the way.
#include <cerrno>
#include <cstring>

#include "fp_boardio.h"
#include "fp_options.h"
#include "gpio.h"

unsigned CCMAckPortOffset = 2;

namespace {
constexpr int kCcmTimeoutSecs = 12;
constexpr uint8_t kStartOfMessage = 0x00, kEndOfMessage = 0xFF;
constexpr uint8_t kComTestRequest = 0x20, kComTestReply = 0x00;

// The reply buffer; a reply is kept from its third byte on.
uint8_t ReadMsg[2 + ccm::kReplyRoom];

// The driver's failure of a request: the board fails with the driver
// error, the library's and the system's error in the details.
int driver_failed(BoardRecord *board) {
    const auto result = static_cast<uint32_t>(errno);
    FailBoard(board, ccm::kErrDriver, 0, gpio_errno, static_cast<int>(result & 0xFFFF), static_cast<int>(result >> 16));
    return -1;
}

// A port read the driver refuses fails the board at once: a byte that
// cannot be read is never taken from the board, which would then show it
// waiting for ever.
int read_port(BoardRecord *board, unsigned offset) {
    const int value = inp(board->port + offset);
    return value >= 0 ? value : driver_failed(board);
}

int status_of(BoardRecord *board) { return read_port(board, ccm::kStatus); }

bool byte_waiting(int status) { return status >= 0 && (status & ccm::kByteWaiting) != 0; }

// The waiting byte, or -1 when it could not be read.
int waiting_byte(BoardRecord *board) { return read_port(board, CCMAckPortOffset); }

// Waits up to the time-out for a byte; its status, or -1 after the time-out
// or a status that could not be read.
int wait_for_byte(BoardRecord *board, bool pause) {
    SetTimerCount(kCcmTimeoutSecs);
    for (;;) {
        const int status = status_of(board);
        if (byte_waiting(status))
            return status;
        if (status < 0 || TimerExpired())
            return -1;
        if (pause)
            short_delay(PollingLoopDelay);
    }
}

void answer_com_test(const BoardRecord *board) { outp(board->port + ccm::kCommand, ccm::kCmdComTest); }

// The data of a message through the driver; a failure is the driver error.
int send_data(BoardRecord *board, const uint8_t *data, unsigned length) {
    return gpio_writeccmdata(board->port, data, length) == 0 ? 0 : driver_failed(board);
}
}  // namespace

void SetClearCCMInterruptOnAck() { CCMAckPortOffset = 1; }
void ResetClearCCMInterruptOnAck() { CCMAckPortOffset = 2; }

const uint8_t *CcmReply() { return ReadMsg + 2; }

int write_ccm(BoardRecord *board, unsigned offset, uint8_t value) {
    if (board->error_code != 0)
        return -1;
    int status = status_of(board);
    if (status < 0)
        return -1;
    if (status & ccm::kInputFull) {
        SetTimerCount(kCcmTimeoutSecs);
        for (;;) {
            status = status_of(board);
            if (status < 0)
                return -1;
            if (!(status & ccm::kInputFull))
                break;
            if (TimerExpired()) {
                FailBoard(board, ccm::kErrTimeout, ccm::kAfterWrite);
                return -1;
            }
        }
    }
    return outp(board->port + offset, value);
}

// A byte of another kind than expected: the board's communication test
// (judged by the kind of the waiting byte) is answered or noted, anything
// else is a violation.
uint8_t read_ccm(BoardRecord *board, unsigned expected_kind) {
    if (board->error_code != 0)
        return 255;
    const int status = wait_for_byte(board, false);
    if (status < 0) {
        FailBoard(board, ccm::kErrTimeout, ccm::kAfterRead);
        return 255;
    }
    const unsigned kind = static_cast<unsigned>(status) & ccm::kKindMask;
    const int read = waiting_byte(board);
    if (read < 0)
        return 255;
    const auto byte = static_cast<uint8_t>(read);
    if (kind == expected_kind)
        return byte;
    if (kind == ccm::kKindComTest && byte == kComTestRequest) {
        answer_com_test(board);
    } else if (kind == ccm::kKindComTest && byte == kComTestReply) {
        if (DebugEnabled(DBIT(1)))
            Logger("\nBoard %x replied to com test request", board->port);
    } else {
        FailBoard(board, ccm::kErrViolation, ccm::kWrongPort, status);
    }
    return 255;
}

int write_ccm_str(BoardRecord *board, const uint8_t *data, unsigned length) {
    if (board->error_code != 0)
        return -1;
    return send_data(board, data, length);
}

int write_ccm_msg(BoardRecord *board, const uint8_t *message, unsigned length) {
    if (board->error_code != 0)
        return -1;
    write_ccm(board, ccm::kControl, kStartOfMessage);
    if (board->error_code == 0)
        send_data(board, message, length);
    write_ccm(board, ccm::kControl, kEndOfMessage);
    return take_write_ack(board);
}

int take_write_ack(BoardRecord *board) {
    const uint8_t ack = read_ccm(board, ccm::kKindAck);
    if (board->error_code != 0)
        return -1;
    board->error_block[2] = ack;
    if (ack == 0)
        return 0;
    FailBoard(board, ccm::kErrViolation, ccm::kAfterWrite, ack);
    return -1;
}

// Reads one framed reply into buffer (room for kReplyRoom bytes; a longer
// reply's surplus is dropped); its length, or 0 without a whole reply.
uint16_t read_ccm_msg(BoardRecord *board, uint8_t *buffer) {
    if (board->error_code != 0)
        return 0;
    bool started = false;
    unsigned count = 0;
    for (;;) {
        const int status = wait_for_byte(board, true);
        if (status < 0) {
            FailBoard(board, ccm::kErrTimeout, ccm::kAfterRead);
            return 0;
        }
        const unsigned kind = static_cast<unsigned>(status) & ccm::kKindMask;
        const int read = waiting_byte(board);
        if (read < 0)
            return 0;
        const auto byte = static_cast<uint8_t>(read);
        if (kind == ccm::kKindData) {
            if (started && count < ccm::kReplyRoom)
                buffer[count++] = byte;
        } else if (kind == ccm::kKindControl && byte == kStartOfMessage) {
            if (started && DebugEnabled(DBIT(1)))
                Logger("\n<%x>: Unexpected start-of-message\n", board->port);
            started = true;
        } else if (kind == ccm::kKindControl && byte == kEndOfMessage) {
            if (started)
                return static_cast<uint16_t>(count);
            Logger("\n<%x>: Unexpected end-of-message\n", board->port);
        } else if (kind == ccm::kKindControl) {
            if (DebugEnabled(DBIT(1)))
                Logger("\n<%x>: Unexpected control byte: 0x%02x\n", board->port, byte);
        } else if (kind == ccm::kKindComTest && byte == kComTestRequest) {
            answer_com_test(board);
            if (DebugEnabled(DBIT(1)))
                Logger("\nBoard %x sent com test request", board->port);
        } else if (kind == ccm::kKindComTest && byte == kComTestReply) {
            if (DebugEnabled(DBIT(1)))
                Logger("\nBoard %x replied to com test request", board->port);
        } else if (!IgnoreOtherCcmPorts) {
            FailBoard(board, ccm::kErrViolation, ccm::kWrongPort, status, byte);
            return 0;
        }
    }
}

// The reply buffer the commands share.
uint16_t read_ccm_reply(BoardRecord *board) { return read_ccm_msg(board, ReadMsg + 2); }
