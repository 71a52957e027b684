// The packet a parameter file fills and how it is sent. Mechanism 0 builds
// the boot loader's download message in the caller's buffer; mechanism 1
// sends one firmware message per parameter; mechanisms 2 and 3 build a
// block ended by 0xFF 0xFF that is written into board memory. Every write
// checks its room first (a block's end mark kept free, at most 48 value
// bytes in a message), so no statement can write past the packet.
#include <cstring>

#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_param.h"
#include "fp_product.h"
#include "fp_seams.h"
#include "kvbytes.h"

// The one packet being filled, shared by the statement actions and the senders. Boards must
// therefore be handled one after another, each starting with InitParamBuffer.
ParamPacket Packet;

namespace {
// The boot loader's download message and its acknowledge.
void download_exchange(BoardRecord *b, const uint8_t *data, unsigned length) {
    SendDnldMessageToKindler(b, data, length);
    if (DebugEnabled(DBIT(15))) {
        Logger("\n Wrote %d byte parameter message to board %x:\n", length, b->board_id);
        DumpBytes(data, length);
    }
    // The acknowledge is awaited only if the board has no error, so a failed send does not also
    // wait for an answer.
    if (b->error_code == 0)
        WaitAckNak(b);
}
}  // namespace

// SendParamBuffer calls through this pointer. A replacement takes over the wait for the
// acknowledge as well as the sending.
void (*ParamDownloadExchange)(BoardRecord *, const uint8_t *, unsigned) = download_exchange;

namespace {
constexpr uint32_t kPFlagNoVoice = 0x100000;

bool is_block() { return Packet.mechanism == kMechPortBlock || Packet.mechanism == kMechSpanBlock; }

// The order decides: the span flag wins over the format. Format 0x111 gives the download message
// unless the old messages are forced; 0x110 gives the port block in port protocol mode and single
// messages otherwise.
uint32_t choose_mechanism(const BoardRecord *b) {
    if (b->flags & kFlagSpanPreload)
        return kMechSpanBlock;
    if (b->fwl_format >= 0x111 && !ForceOldVoiceParameterMsgs)
        return kMechDownload;
    return b->download_mode == kModePortProtocol ? kMechPortBlock : kMechMessage;
}

// The total counts the header too, because pos starts behind it.
void set_total() {
    if (Packet.mechanism == kMechDownload && Packet.buffer && Packet.max >= prmpkt::kHeaderSize)
        kvrn::put_u32le(Packet.buffer, prmpkt::kTotal, Packet.pos);
}

uint32_t block_address(const BoardRecord *b) {
    if (Packet.mechanism == kMechPortBlock)
        return kPortBlockAddress;
    // The window of the board's last virtual board.
    const unsigned last = b->segment_count ? (b->segment_count - 1u) % 4u : 0u;
    return b->vboard_windows[last] + kSpanBlockOffset;
}

// Fills only the fields that are not zero, so the buffer must have been cleared before.
void write_header(uint8_t *p, uint8_t area) {
    kvrn::put_u16le(p, prmpkt::kHeaderLength, prmpkt::kHeaderSize);
    p[prmpkt::kSeventeen] = 17;
    kvrn::put_u16le(p, prmpkt::kArea, area);
    kvrn::put_u16le(p, prmpkt::kSixtyFive, prmpkt::kHeaderSize);
    kvrn::put_u32le(p, prmpkt::kTotal, prmpkt::kHeaderSize);
    p[prmpkt::kM] = 'M';
    for (unsigned i = 0; i < 3; ++i)
        kvrn::put_u32le(p, prmpkt::kOnes + 4 * i, 0xFFFFFFFF);
    kvrn::put_u16le(p, prmpkt::kSix, 6);
    // Nine bytes are the eight letters and the closing null.
    std::memcpy(p + prmpkt::kName, "PARMDNLD", 9);
}

int send_message(BoardRecord *b) {
    // Nothing is pending before the first parameter number or after a send, so repeated calls send
    // nothing twice.
    if (!Packet.pending)
        return b->error_code;
    uint8_t *m = Packet.message;
    m[prmmsg::kCount] = static_cast<uint8_t>(Packet.values);
    if (DebugEnabled(DBIT(15))) {
        Logger("\n Sending parameter msg to board %x:\t", b->board_id);
        DumpBytes(m, 8);
        Logger("host buffer:  ");
        DumpBytes(m + prmmsg::kValues, Packet.values);
    }
    // Cleared first, so that an answer left from before is not taken for this message's. A wrong
    // number only logs a warning and does not itself set the board's error.
    m[prmmsg::kAnswer] = 0;
    WriteSRAMMessage(b, m);
    if (m[prmmsg::kAnswer] == prmmsg::kWrongNumber)
        Logger("\nBoard %x: WARNING! Incorrect FW parameter number - %d", b->board_id,
               kvrn::get_u16le(m, prmmsg::kNumber));
    Packet.values = 0;
    Packet.pending = false;
    return b->error_code;
}

void restart_message() {
    uint8_t *m = Packet.message;
    std::memset(m, 0, prmmsg::kSize);
    m[prmmsg::kClass] = 0x40;
    m[prmmsg::kCommand] = 5;
    m[prmmsg::kSeven] = 0xFF;
    Packet.values = 0;
    Packet.pending = false;
}
}  // namespace

// Needs area and mechanism set beforehand, since the header is written from them. It keeps both,
// along with the board.
void ParamRestartPacket() {
    Packet.pos = 0;
    restart_message();
    if (Packet.buffer && Packet.max)
        std::memset(Packet.buffer, 0, Packet.max);
    if (Packet.mechanism == kMechDownload) {
        if (Packet.buffer && Packet.max >= prmpkt::kHeaderSize) {
            write_header(Packet.buffer, Packet.area);
            Packet.pos = prmpkt::kHeaderSize;
        } else {
            Packet.max = 0;  // no room even for the header: every write is refused
        }
    }
}

void InitParamBuffer(BoardRecord *b, uint8_t *buffer, unsigned size) {
    Packet.board = b;
    Packet.buffer = buffer;
    Packet.max = buffer ? size : 0;
    Packet.product_check = 2;
    // Boards that take no voice parameters start in the network area. A later AREA statement can
    // change this.
    Packet.area = b->device_type == kDevCcm || PFlagIsSet(b, kPFlagNoVoice) ? kAreaNetwork : kAreaVoice;
    Packet.mechanism = choose_mechanism(b);
    ParamRestartPacket();
    ResetParamLanguage();
    ResetParamBlocks();
}

bool ParamRoom(unsigned n) {
    bool fits = false;
    if (Packet.mechanism == kMechMessage)
        fits = Packet.values + n <= prmmsg::kMaxValues;
    else
        fits = Packet.buffer && Packet.pos + n + (is_block() ? 2u : 0u) <= Packet.max;
    if (!fits)
        cfg_error(1, "Length exceeds available buffer space");
    return fits;
}

unsigned ParamNextOffset() { return Packet.mechanism == kMechMessage ? Packet.values : Packet.pos; }

// Copies without asking for room and does not move the end of the packet. Callers check ParamRoom
// first, as ParamAppend does.
void ParamWriteAt(unsigned at, const uint8_t *bytes, unsigned n) {
    uint8_t *dest = Packet.mechanism == kMechMessage ? Packet.message + prmmsg::kValues : Packet.buffer;
    std::memcpy(dest + at, bytes, n);
}

bool ParamAppend(const uint8_t *bytes, unsigned n) {
    if (!ParamRoom(n))
        return false;
    ParamWriteAt(ParamNextOffset(), bytes, n);
    if (Packet.mechanism == kMechMessage) {
        Packet.values += n;
    } else {
        Packet.pos += n;
        set_total();
    }
    return true;
}

// In mechanism 1 a new number sends the previous message first, and number_bytes has no effect.
// Elsewhere the number is appended low byte first, so 253 in two bytes is FD 00; number_bytes may
// be at most 2.
int ParamStartNumber(uint32_t number, unsigned number_bytes) {
    if (Packet.mechanism == kMechMessage) {
        if (Packet.pending && send_message(Packet.board) != 0)
            return 1;
        // Must follow the send, because it clears the values and the pending mark.
        restart_message();
        kvrn::put_u16le(Packet.message, prmmsg::kNumber, number & 0xFFFF);
        Packet.pending = true;
        return 0;
    }
    const uint8_t b[2] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
    return ParamAppend(b, number_bytes) ? 0 : 1;
}

void ParamSetArea(uint8_t area) {
    Packet.area = area;
    // Only the download message carries its area in the data, so the header already written is
    // patched. The other mechanisms just remember it.
    if (Packet.mechanism == kMechDownload && Packet.buffer && Packet.max >= prmpkt::kHeaderSize)
        kvrn::put_u16le(Packet.buffer, prmpkt::kArea, area);
}

int SendParamBuffer(BoardRecord *b) {
    if (Packet.product_check == 0)
        return b->error_code;
    switch (Packet.mechanism) {
    case kMechDownload: {
        // A packet with only its header holds no parameters and is not sent.
        if (!Packet.buffer || Packet.pos <= prmpkt::kHeaderSize)
            return b->error_code;
        const uint16_t length = static_cast<uint16_t>(Packet.pos);
        ParamDownloadExchange(b, Packet.buffer, length);
        return b->error_code;
    }
    case kMechMessage: return send_message(b);
    default: {
        // A span block is written only for the network area; one filled for another area is
        // dropped without an error.
        if (Packet.mechanism == kMechSpanBlock && Packet.area != kAreaNetwork)
            return b->error_code;
        if (!Packet.buffer || Packet.pos + 2 > Packet.max)
            return b->error_code;
        // ParamRoom kept these two bytes free. pos is not advanced, so the end mark is not counted
        // as data.
        Packet.buffer[Packet.pos] = 0xFF;
        Packet.buffer[Packet.pos + 1] = 0xFF;
        const uint32_t address = block_address(b);
        memmov(b, address, Packet.buffer, Packet.pos + 2);
        if (DebugEnabled(DBIT(15))) {
            Logger("\n Wrote %d bytes to %lx on board %x:\n", Packet.pos + 2, static_cast<unsigned long>(address),
                   b->board_id);
            DumpBytes(Packet.buffer, Packet.pos + 2);
        }
        return b->error_code;
    }
    }
}

// Writes the low size bytes, lowest first: 0x123456 with size 3 becomes 56 34 12. The size must
// not exceed 4, the length of the local array.
bool ParamPutValue(uint32_t value, unsigned size, bool first) {
    uint8_t bytes[4];
    for (unsigned i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    if (!ParamAppend(bytes, size))
        return false;
    // A message also carries its first value, cut to 16 bits, in a field of its own; later values
    // go only into the value bytes.
    if (Packet.mechanism == kMechMessage && first)
        kvrn::put_u16le(Packet.message, prmmsg::kFirst, value & 0xFFFF);
    return true;
}

// The value is written only if the number was accepted. In a block, AddParameter(7, 1, 1) appends
// 07 00 01.
bool AddParameter(uint8_t number, uint32_t value, unsigned size) {
    return ParamStartNumber(number, 2) == 0 && ParamPutValue(value, size, true);
}

