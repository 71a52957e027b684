// CCM port boards of the port and memory driver family: a block of eight
// ports (status, message control, the waiting byte, reset, immediate
// commands), framed messages from the host with their acknowledge, and the
// boot ROM's replies: board status (2), memory data (4), download
// information (11). The board's boot loader runs in its own memory, which
// the host reaches only through the memory messages.
#include "gpio/sim.h"

#include <algorithm>
#include <cstdlib>

namespace gpiosim {

namespace {
// Simulates a CCM board as the host meets it: eight I/O ports in front of a loader that answers
// messages. The port functions find their board through ccm_at; a start control byte opens a
// message, ccm_data appends to it, and the end byte hands it to process, which acts on the board's
// module and queues pairs of kind and byte. The host looks at offset 0 for the kind, then takes
// the byte from offset 1 or 2. Reading offset 7 resets the board, and writes are swallowed until a
// read of offset 6 ends the reset.
constexpr uint8_t kKindData = 0x00, kKindControl = 0x10, kKindAck = 0x20;
constexpr uint8_t kStart = 0x00, kEnd = 0xFF;
constexpr uint8_t kByteWaiting = 0x01, kInReset = 0x08;
constexpr uint8_t kImmStatus = 0x40, kImmDownloadInfo = 0xA0;
// What the board holds at most: one message from the host, the bytes
// waiting for the host (beyond them a reply is dropped whole).
constexpr size_t kMaxMessage = 65536, kMaxWaiting = 4096;
constexpr uint8_t kMsgHex = 0x01, kMsgStart = 0x02, kMsgWrite = 0x03, kMsgRead = 0x04, kReplyMemory = 4;

// On a board at 0x300, port 0x307 gives offset 7 and 0x308 belongs to no board. The offset is set
// only when a board is found.
Board *ccm_at(World &w, uint32_t port, unsigned &offset) {
    for (auto &b : w.boards)
        if (b->kind == "ccmbd" && port >= b->port && port - b->port < 8) {
            offset = port - b->port;
            return b.get();
        }
    return nullptr;
}

void queue_reply(Board &b, const Bytes &reply) {
    // The 2 counts the framing control bytes. An acknowledge already waits in an otherwise empty
    // queue, so a memory reply fits up to 4090 data bytes: 1 + 3 + 4090 + 2 = 4096.
    if (b.out.size() + reply.size() + 2 > kMaxWaiting)
        return;
    b.out.emplace_back(kKindControl, kStart);
    for (uint8_t c : reply)
        b.out.emplace_back(kKindData, c);
    b.out.emplace_back(kKindControl, kEnd);
}

// A board address in a message: segment low, high, offset low, high.
uint32_t linear(const Bytes &m, size_t at) {
    // Bytes 00 20 10 00 are segment 0x2000 and offset 0x0010, giving 0x20010.
    return (static_cast<uint32_t>(kvsim::get_u16le(m, at)) << 4) + kvsim::get_u16le(m, at + 2);
}

void process(Board &b) {
    const Bytes &m = b.message;
    // The acknowledge is queued ahead of any reply. A nonzero ccm_ack refuses the message, which
    // is then not carried out.
    if (b.out.size() < kMaxWaiting)
        b.out.emplace_back(kKindAck, b.faults.ccm_ack);
    if (b.faults.ccm_ack || m.empty())
        return;
    Module &mod = *b.modules[0];
    switch (m[0]) {
    case kMsgRead:
        if (m.size() >= 7) {
            const uint16_t count = kvsim::get_u16le(m, 1);
            const uint32_t at = linear(m, 3);
            Bytes r{kReplyMemory, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
            for (uint32_t i = 0; i < count; ++i)
                r.push_back(mod.read(at + i));
            queue_reply(b, r);
        }
        break;
    case kMsgWrite:
        // A trunk board takes the whole message as a hex record; the others need the command, four
        // address bytes and at least one data byte.
        if (b.trunk)
            mod.hex_record(m);
        else if (m.size() > 5)
            mod.write(linear(m, 1), m.data() + 5, m.size() - 5);
        break;
    case kMsgStart:
        // 02 20 00 starts a firmware download; any other segment starts the boot loader.
        if (m.size() >= 3 && !(m[1] == 0x20 && m[2] == 0x00))
            mod.start_boot();
        break;
    case kMsgHex:
        // Booting takes two messages: a ten-byte record of type 3 arms hex_start, and the end
        // record then boots. Clearing the flag keeps a repeated end record from booting again.
        if (m.size() == 10 && m[1] == 0x04 && m[4] == 0x03)
            b.hex_start = true;
        else if (m == Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0xFF} && b.hex_start) {
            b.hex_start = false;
            mod.start_boot();
        }
        break;
    default: break;
    }
}
}  // namespace

bool make_ccm_board(const kvsim::Device &d, Board &b, std::string *err) {
    long port = 0, kb = 512, version = 0x01020300, type = 0x80, status = 0, diag = 0;
    if (!number(d, "port", 1, 0xFFF8, 0, port, err) || !number(d, "ram", 16, 1024, 512, kb, err) ||
        !number(d, "version", 0, 0xFFFFFFFFL, 0x01020300, version, err) ||
        !number(d, "boardtype", 0, 255, 0x80, type, err) || !number(d, "ccmstatus", 0, 255, 0, status, err) ||
        !number(d, "diag", 0, 255, 0, diag, err))
        return false;
    // Zero is the default, so a missing port= ends here; the upper limit 0xFFF8 keeps the last of
    // the eight ports at 0xFFFF.
    if (!port) {
        *err = d.name + ": a CCM board needs port=";
        return false;
    }
    // A trunk board reports its memory in one byte, in units of 256 bytes: 63K gives 252, while
    // 64K would give 256 and not fit.
    if (!(type & 0x80) && kb > 63) {
        *err = d.name + ": a trunk CCM board has at most 63K (ram=)";
        return false;
    }
    Bytes dlinfo;
    if (!parse_hex(d.attr("dlinfo", "0b020100"), dlinfo) || dlinfo.size() < 4 || dlinfo.size() > 32) {
        *err = d.name + ": bad dlinfo=" + d.attr("dlinfo");
        return false;
    }
    b.port = static_cast<uint16_t>(port);
    const auto v = static_cast<uint32_t>(version);
    const auto k = static_cast<uint32_t>(kb);
    b.ccm_status_reply = {2,
                          static_cast<uint8_t>(status),
                          static_cast<uint8_t>(v >> 24),
                          static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v),
                          static_cast<uint8_t>((type & 0x80) ? k >> 8 : k << 2),
                          static_cast<uint8_t>((type & 0x80) ? k : 0),
                          static_cast<uint8_t>(diag),
                          static_cast<uint8_t>(type)};
    b.ccm_dlinfo_reply = dlinfo;
    b.trunk = !(type & 0x80);
    Profile p;
    if (!read_profile(d, p, err))
        return false;
    b.modules.push_back(std::make_unique<Module>(d.name, b.port, k * 1024, (k - 8) * 1024, p, &b.faults));
    return true;
}

bool ccm_port_read(World &w, uint32_t port, uint8_t &v) {
    unsigned off = 0;
    Board *b = ccm_at(w, port, off);
    if (!b)
        return false;
    v = 0;
    switch (off) {
    case 0:
        // This only looks at the front pair: a waiting acknowledge reads as 0x21, a start control
        // byte as 0x11.
        if (!b->out.empty())
            v = static_cast<uint8_t>(kByteWaiting | b->out.front().first);
        if (b->ccm_reset)
            v |= kInReset;
        break;
    case 1:
    case 2:
        // An empty queue reads as 0xFF, the same value as the end byte, so only offset 0 tells
        // them apart. Taking a byte also discards its kind.
        v = 0xFF;
        if (!b->out.empty()) {
            v = b->out.front().second;
            b->out.pop_front();
        }
        break;
    // This read ends the reset, unless the stuck_reset fault keeps it on.
    case 6: b->ccm_reset = b->faults.stuck_reset; break;
    case 7:
        b->ccm_reset = true;
        b->out.clear();
        b->collecting = b->hex_start = false;
        b->modules[0]->set_reset();
        break;
    default: break;
    }
    return true;
}

bool ccm_port_write(World &w, uint32_t port, uint8_t v) {
    unsigned off = 0;
    Board *b = ccm_at(w, port, off);
    if (!b)
        return false;
    // True means the port was claimed, not that the byte had an effect.
    if (b->ccm_reset)
        return true;  // a board held in reset answers nothing
    if (off == 1 && v == kStart) {
        b->collecting = true;
        b->message.clear();
    } else if (off == 1 && v == kEnd && b->collecting) {
        b->collecting = false;
        process(*b);
    } else if (off == 7 && v == kImmStatus) {
        queue_reply(*b, b->ccm_status_reply);
    } else if (off == 7 && v == kImmDownloadInfo) {
        queue_reply(*b, b->ccm_dlinfo_reply);
    }
    return true;
}

bool ccm_data(World &w, uint32_t port, const Bytes &data) {
    unsigned off = 0;
    Board *b = ccm_at(w, port, off);
    if (!b || off != 0)
        return false;
    // Data outside an open message is dropped but still claimed; data beyond kMaxMessage is cut
    // off.
    if (b->collecting && !b->ccm_reset)
        b->message.insert(b->message.end(), data.begin(),
                          data.begin() + static_cast<long>(std::min(data.size(), kMaxMessage - b->message.size())));
    return true;
}

}  // namespace gpiosim
