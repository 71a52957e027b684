// The old per-device driver's nodes of the trunk families in the simulated
// driver: a board or time slot whose catalogue line names node=NAME is
// also served on DIR/NAME, where each command is one I_STR ioctl whose
// buffer is a TK_DRVCMD frame (a 92-byte header, then the data area).
// The answer is the frame's header with the reply command at 77, then the
// reply data; signalling changes reach the node's streams as messages whose
// header carries the event's reply command.
//
//   ioctl 8 (attribute, number at 74): 1 driver version, 2 name, 3 board
//     type (0x2064 a T1 board, 0x20D4 an E1 board, 0x4100 a time slot),
//     4 I/O port, 6 interrupt; another number: reply 137, status 7
//   ioctl 9, 10 (driver-local item at 74): 6 idle state, 7 signalling mode,
//     others kept as set
//   ioctl 7 (firmware command at 74): the signalling bits of a time slot
//     (3 all at once, 112-115 and 212-215 one bit), the status (100) and
//     bits (101) of a time slot, the board's bits (229), mode (224),
//     firmware (245) and ROM (242) versions, the abort (254: reply 137,
//     status 0); a family registered with register_old_family answers its
//     own (station/old.cpp); any other command is accepted with the last
//     reply listed.
//
// Catalogue attributes read here: drvver=N (default 0x0301), ioport=N
// (default 0x2E0), irq=N, romver=N (default 0x0100).
#include <cerrno>
#include <map>
#include <optional>
#include <vector>

#include "trunk/sim.h"

namespace {

using namespace trunksim;
using kvsim::Ioctl;
using kvsim::IoctlAnswer;

constexpr size_t kHdr = 92;
constexpr size_t kOffRepCnt = 5;
constexpr size_t kOffReplies = 6;
constexpr size_t kOffMsgCmd = 74;
constexpr size_t kOffReplyCmd = 77;
constexpr uint8_t kReplyValue = 0xFF;
constexpr uint8_t kParamErr = 7;
constexpr uint8_t kAbort = 254;

// Board bits: each group of the board's answer, the bit of a time slot's
// library signalling byte it carries (receive low nibble, transmit high).
constexpr uint8_t kGroupBit[8] = {0x10, 0x20, 0x01, 0x02, 0x40, 0x80, 0x04, 0x08};

struct OldState {
    std::map<uint8_t, Bytes> local;
};

IoctlAnswer frame(const Ioctl &io, uint8_t reply_cmd, const Bytes &data = {}) { return old_frame(io, reply_cmd, data); }

struct OldFamily {
    const char *kind;
    OldFwFn fn;
};

std::vector<OldFamily> &old_families() {
    static std::vector<OldFamily> rows;
    return rows;
}

bool other_family(const Device *d) {
    for (const OldFamily &f : old_families())
        if (d && d->kind == f.kind)
            return true;
    return false;
}

IoctlAnswer status(const Ioctl &io, uint8_t code) { return frame(io, kOldStatus, {code}); }

Bytes u32le(uint32_t v) {
    Bytes b(4, 0);
    kvsim::put_u32le(b, 0, v);
    return b;
}

Bytes be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

uint8_t lib_bits(SlotState &s) { return static_cast<uint8_t>(s.rx | s.tx << 4); }

// The library's signalling byte in the old firmware's layout.
uint8_t old_bits(SlotState &s) {
    uint8_t v = lib_bits(s), out = 0;
    for (int g = 0; g < 8; ++g)
        if (v & kGroupBit[g])
            out |= static_cast<uint8_t>(1u << g);
    return out;
}

IoctlAnswer attribute(Driver &drv, Device &d, const Ioctl &io) {
    switch (old_command(io)) {
    case 1: return frame(io, kReplyValue, u32le(static_cast<uint32_t>(span_attr(drv, d, "drvver", 0x0301))));
    case 2: {
        Bytes name(d.name.begin(), d.name.end());
        name.push_back(0);
        return frame(io, kReplyValue, name);
    }
    case 3: {
        uint32_t type = is_slot(&d) ? 0x4100 : d.attr("span") == "e1" ? 0x20D4 : 0x2064;
        return frame(io, kReplyValue, u32le(type));
    }
    case 4: return frame(io, kReplyValue, u32le(static_cast<uint32_t>(span_attr(drv, d, "ioport", 0x2E0))));
    case 6: return frame(io, kReplyValue, u32le(static_cast<uint32_t>(span_attr(drv, d, "irq", 0))));
    default: return status(io, kParamErr);
    }
}

IoctlAnswer local(Driver &, Device &d, const Ioctl &io, bool set) {
    uint8_t item = old_command(io);
    uint8_t value = io.bytes.size() > kHdr ? io.bytes[kHdr] : 0;
    if (is_slot(&d) && (item == 6 || item == 7)) {
        SlotState &s = slot_state(d);
        bool &flag = item == 6 ? s.idle : s.transparent;
        if (set)
            flag = value != 0;
        return frame(io, kReplyValue, {static_cast<uint8_t>(flag ? 1 : 0)});
    }
    Bytes &kept = d.state<OldState>("trunk.old").local[item];
    if (set)
        kept.assign(io.bytes.begin() + static_cast<long>(std::min(kHdr, io.bytes.size())), io.bytes.end());
    return frame(io, kReplyValue, kept);
}

// The one bit a set or clear command changes: {command, bit, on}.
struct BitCmd {
    uint8_t cmd, bit;
    bool on;
};
constexpr BitCmd kBitCmds[] = {{112, 0x1, false}, {113, 0x1, true}, {114, 0x2, false}, {115, 0x2, true},
                               {212, 0x4, false}, {213, 0x4, true}, {214, 0x8, false}, {215, 0x8, true}};

Bytes board_bits(Driver &drv, Device &board) {
    std::vector<Device *> slots = slots_of(drv, board);
    size_t per_group = slots.size() > 24 ? 4 : 3;
    size_t groups = slots.size() > 24 ? 8 : 4;
    Bytes out(per_group * groups, 0);
    for (size_t i = 0; i < slots.size() && i < 8 * per_group; ++i) {
        if (!slots[i])
            continue;
        uint8_t v = lib_bits(slot_state(*slots[i]));
        for (size_t g = 0; g < groups; ++g)
            if (v & kGroupBit[g])
                out[per_group * g + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    return out;
}

IoctlAnswer firmware(Driver &drv, Device &d, const Ioctl &io) {
    uint8_t cmd = old_command(io);
    uint8_t data0 = io.bytes.size() > kHdr ? io.bytes[kHdr] : 0;
    if (cmd == kAbort)
        return status(io, 0);
    for (const OldFamily &f : old_families())
        if (std::optional<IoctlAnswer> a = f.fn(drv, d, io))
            return *a;
    uint8_t n = io.bytes.size() > kOffRepCnt ? io.bytes[kOffRepCnt] : 0;
    uint8_t last = n > 0 ? kvsim::get_u8(io.bytes, kOffReplies + 4 * (n - 1u) + 2) : kReplyValue;
    if (is_slot(&d)) {
        SlotState &s = slot_state(d);
        if (cmd == 3) {
            transmit_bits(drv, d, data0 & kBits);
            return frame(io, last);
        }
        for (const BitCmd &b : kBitCmds)
            if (b.cmd == cmd) {
                transmit_bits(drv, d, static_cast<uint8_t>(b.on ? s.tx | b.bit : s.tx & ~b.bit));
                return frame(io, last);
            }
        if (cmd == 101)
            return frame(io, last, {old_bits(s)});
        if (cmd == 100)
            return frame(io, last, {static_cast<uint8_t>((s.idle ? 1 : 0) | (s.transparent ? 2 : 0))});
    } else {
        if (cmd == 229)
            return frame(io, last, board_bits(drv, d));
        if (cmd == 224) {
            uint32_t bits = 0;
            std::vector<Device *> slots = slots_of(drv, d);
            for (size_t i = 0; i < slots.size() && i < 32; ++i)
                if (slots[i] && slot_state(*slots[i]).transparent)
                    bits |= 1u << i;
            return frame(io, last, u32le(bits));
        }
        if (cmd == 245)
            return frame(io, last, be32(static_cast<uint32_t>(span_attr(drv, d, "firmware", 0x01000000))));
        if (cmd == 242) {
            Bytes rom(10, 0);
            Bytes v = be32(static_cast<uint32_t>(d.attr_long("romver", 0x0100)));
            std::copy(v.begin(), v.end(), rom.begin() + 1);
            return frame(io, last, rom);
        }
    }
    return frame(io, last);
}

IoctlAnswer on_node(Driver &drv, const Ioctl &io, IoctlAnswer (*fn)(Driver &, Device &, const Ioctl &)) {
    Device *d = drv.node_device(io.node);
    if (!is_board(d) && !is_slot(d) && !other_family(d)) {
        IoctlAnswer a;
        a.result = -1;
        a.err = EINVAL;  // not a trunk node
        return a;
    }
    return fn(drv, *d, io);
}

}  // namespace

namespace trunksim {

uint8_t old_command(const Ioctl &io) { return io.bytes.size() > kOffMsgCmd ? io.bytes[kOffMsgCmd] : 0; }

Bytes old_data(const Ioctl &io) {
    return io.bytes.size() > kHdr ? Bytes(io.bytes.begin() + kHdr, io.bytes.end()) : Bytes{};
}

IoctlAnswer old_frame(const Ioctl &io, uint8_t reply_cmd, const Bytes &data) {
    IoctlAnswer a;
    a.bytes.assign(io.bytes.begin(), io.bytes.begin() + static_cast<long>(std::min(kHdr, io.bytes.size())));
    a.bytes.resize(kHdr, 0);
    a.bytes[kOffReplyCmd] = reply_cmd;
    a.bytes.insert(a.bytes.end(), data.begin(), data.end());
    return a;
}

void register_old_family(const char *kind, OldFwFn fn) { old_families().push_back({kind, fn}); }

// The reply commands of a bit turning on and off, for A, B, C and D.
constexpr uint8_t kOldOn[4] = {0x71, 0x73, 0x51, 0x53};
constexpr uint8_t kOldOff[4] = {0x70, 0x72, 0x50, 0x52};

int old_signal(Driver &drv, Device &slot, uint8_t changed, uint8_t now) {
    auto it = slot.attrs.find("node");
    if (it == slot.attrs.end())
        return 0;
    int n = 0;
    for (kvsim::StreamId s : drv.node_streams(it->second))
        for (int i = 0; i < 4; ++i) {
            if (!(changed & (1u << i)))
                continue;
            Bytes ctl(kHdr, 0);
            ctl[kOffReplyCmd] = (now & (1u << i)) ? kOldOn[i] : kOldOff[i];
            n += drv.send(s, ctl, std::nullopt) ? 1 : 0;
        }
    return n;
}

}  // namespace trunksim

KVSIM_BOARD_FAMILY(trunk_old) {
    kvsim::register_ioctls(
        "trunk_old",
        {
            {8, [](Driver &drv, const Ioctl &io) { return on_node(drv, io, attribute); }, kvsim::kDeviceNode},
            {7, [](Driver &drv, const Ioctl &io) { return on_node(drv, io, firmware); }, kvsim::kDeviceNode},
            {9,
             [](Driver &drv, const Ioctl &io) {
                 return on_node(drv, io, [](Driver &d, Device &dev, const Ioctl &i) { return local(d, dev, i, true); });
             },
             kvsim::kDeviceNode},
            {10,
             [](Driver &drv, const Ioctl &io) {
                 return on_node(drv, io,
                                [](Driver &d, Device &dev, const Ioctl &i) { return local(d, dev, i, false); });
             },
             kvsim::kDeviceNode},
        });
}
