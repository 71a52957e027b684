// The basic-rate board of the simulated driver (isdn/bri.h): its board and
// channel messages, answered in the classes the library waits for: the
// tests, the clock and the channels' bus messages in the ISDN class with the
// status in data byte 1; board mode, idle type and global writes in the
// trunk class; a global read with ISDN reply 200 carrying the value at
// header bytes 3 (high) and 4 (low).
#include "isdn/bri.h"

namespace isdnsim {

namespace {

constexpr size_t kDChanCfgSize = 82;
constexpr size_t kTermBlkSize = 6;
constexpr size_t kToneSize = 18;
constexpr size_t kDevInfoSize = 16;
constexpr uint8_t kDataTestFailed = 0xFF;

// What the driver keeps of a basic-rate board (state key "bri.board").
struct BriBoard {
    Bytes dchan_cfg;  // the last D-channel configuration
    Bytes term_answer;  // the last terminal registration answer
};

// What the driver keeps of a basic-rate channel (state key "bri.chan").
struct BriChan {
    bool slot_taken = false;  // the catalogue's ts= is on the bus
    Bytes tone;  // the tone definition played or redefined last
    uint8_t signal = 0;  // its signal type
};

kvsim::Endpoint endpoint(const Device &chan) { return {chan.handle, kvsim::Side::Trunk}; }

// A channel's endpoint, put on its catalogue transmit slot the first time.
kvsim::Endpoint channel(Driver &drv, Device &chan) {
    BriChan &c = chan.state<BriChan>("bri.chan");
    if (!c.slot_taken) {
        c.slot_taken = true;
        long ts = chan.attr_long("ts", -1);
        if (ts >= 0)
            drv.bus().assign(endpoint(chan), static_cast<int>(ts));
    }
    return endpoint(chan);
}

struct Cmd {
    Driver &drv;
    Device &dev;  // the state's device
    const Msg &m;
    uint8_t code() const { return m.cmd_byte(kHdrCode); }
    size_t len() const { return m.data ? m.data->size() : 0; }
    const Bytes &data() const { return *m.data; }
    // An ISDN-class answer: status and value at header bytes 2 and 3.
    void isdn(uint8_t code, uint8_t status, uint8_t value = 0, const Bytes &d = {}) const {
        Bytes h =
            header(m.cmd_byte(kHdrIfc), static_cast<uint16_t>(status | value << 8), d.size(), code, m.cmd_byte(kHdrTs));
        drv.reply(m, 0, h, d.empty() ? std::nullopt : std::optional<Bytes>(d), 0x500 | code);
    }
    // The basic-rate form: the status in data byte 1.
    void status(uint8_t st, Bytes d = {0, 0}) const {
        d[1] = st;
        isdn(code(), 0, 0, d);
    }
    // A trunk-class answer of the message's own sub-command.
    void trunk(uint8_t lstat = 0) const { trunksim::answer(drv, m, lstat); }
};

uint8_t bus_status(kvsim::BusError e) { return e == kvsim::BusError::None ? 0 : kStBadValue; }

// ---- the terminal and tone messages ----

void dchan_cfg(const Cmd &c) {
    if (c.len() != kDChanCfgSize)
        return c.isdn(180, kStBadLength);
    c.dev.state<BriBoard>("bri.board").dchan_cfg = c.data();
    c.isdn(180, 0);
}

void term_answer(const Cmd &c) {
    if (c.len() != kTermBlkSize)
        return c.isdn(178, kStBadLength);
    c.dev.state<BriBoard>("bri.board").term_answer = c.data();
    c.isdn(178, 0);
}

// A tone definition: duration, first frequency and amplitude, second ... (u16 each).
void play_tone(const Cmd &c) {
    if (c.len() != kToneSize)
        return c.isdn(173, kStBadLength);
    c.dev.state<BriChan>("bri.chan").tone = c.data();
    auto f1 = kvsim::get_u16le(c.data(), 2), f2 = kvsim::get_u16le(c.data(), 6);
    c.drv.bus().transmit(channel(c.drv, c.dev), kvsim::Signal::tone(f1, f2));
    c.isdn(173, 0);
}

void stop_tone(const Cmd &c) {
    c.drv.bus().transmit(channel(c.drv, c.dev), kvsim::Signal::silence());
    c.isdn(172, 0);
}

void redefine_tone(const Cmd &c) {
    if (c.len() != kToneSize)
        return c.isdn(174, kStBadLength);
    BriChan &ch = c.dev.state<BriChan>("bri.chan");
    ch.tone = c.data();
    ch.signal = c.m.cmd_byte(kHdrWord + 1);
    c.isdn(174, 0);
}

// ---- board parameters and tests ----

// The two clock bits, kept where the trunk board keeps them.
constexpr unsigned kClockGlobal = 0x100;

void set_clock(const Cmd &c) {
    trunksim::board_state(c.dev).globals[kClockGlobal] = c.m.cmd_byte(kHdrIfc) & 3;
    c.status(0);
}

void set_mode(const Cmd &c) {
    trunksim::board_state(c.dev).board_mode = c.m.cmd_byte(kHdrIfc);
    c.trunk();
}

void set_idle(const Cmd &c) {
    trunksim::board_state(c.dev).idle_code = c.code() == 31 ? 0x7F : 0xFF;
    c.trunk();
}

// A global parameter: its number at byte 165, the value's high byte at 166
// and its low byte at 167.
void set_global(const Cmd &c) {
    auto value = static_cast<uint16_t>(c.m.cmd_byte(kHdrWord) << 8 | c.m.cmd_byte(kHdrWord + 1));
    trunksim::board_state(c.dev).globals[c.m.cmd_byte(kHdrIfc)] = value;
    c.trunk();
}

void test_com(const Cmd &c) { c.status(0); }

// The data test: the pattern bytes 0x20, 0x40, 0x80 come back with result 0.
void test_data(const Cmd &c) {
    bool ok = c.len() == 3 && c.data() == Bytes{0x20, 0x40, 0x80};
    c.status(0, {0, 0, ok ? uint8_t{0} : kDataTestFailed});
}

// ---- the channels' bus time slots ----

int slot_of(const Cmd &c) { return c.data()[0] | c.data()[1] << 8; }

void listen(const Cmd &c) {
    if (c.len() < 2)
        return c.status(kStBadLength);
    c.status(bus_status(c.drv.bus().listen(channel(c.drv, c.dev), slot_of(c))));
}

void unlisten(const Cmd &c) {
    c.drv.bus().unlisten(channel(c.drv, c.dev));
    c.status(0);
}

void assign(const Cmd &c) {
    if (c.len() < 2)
        return c.status(kStBadLength);
    kvsim::Endpoint ep = channel(c.drv, c.dev);
    if (auto cur = c.drv.bus().xmit_slot(ep); cur && *cur == slot_of(c))
        return c.status(0);
    c.drv.bus().release(ep);
    c.status(bus_status(c.drv.bus().assign(ep, slot_of(c))));
}

void unassign(const Cmd &c) {
    c.drv.bus().release(channel(c.drv, c.dev));
    c.status(0);
}

void xmit_slot(const Cmd &c) {
    auto slot = c.drv.bus().xmit_slot(channel(c.drv, c.dev));
    if (!slot)
        return c.status(kStBadValue, {0, 0, 0, 0});
    c.status(0, {0, 0, static_cast<uint8_t>(*slot), static_cast<uint8_t>(*slot >> 8)});
}

// CT_DEVINFO at data byte 6: product id, family 3 (digital network
// interface), mode 0, network type 3 (basic rate), bus mode 0, encoding 1.
void devinfo(const Cmd &c) {
    Bytes d(6 + kDevInfoSize, 0);
    kvsim::put_u32le(d, 6, static_cast<uint32_t>(c.dev.attr_long("product", 0)));
    d[6 + 4] = 3;
    d[6 + 6] = 3;
    d[6 + 8] = 1;
    c.status(0, d);
}

enum class On { Board, Channel };
enum class Class { Isdn, Trunk };
struct Row {
    uint8_t code;
    uint8_t reply;  // the code of its ISDN answer
    On on;
    Class cls;
    void (*fn)(const Cmd &);
};
const Row kRows[] = {
    {180, 180, On::Board, Class::Isdn, dchan_cfg},       {178, 178, On::Board, Class::Isdn, term_answer},
    {176, 173, On::Channel, Class::Isdn, play_tone},     {175, 172, On::Channel, Class::Isdn, stop_tone},
    {177, 174, On::Channel, Class::Isdn, redefine_tone}, {190, 190, On::Board, Class::Isdn, set_clock},
    {50, 50, On::Board, Class::Trunk, set_mode},         {31, 31, On::Board, Class::Trunk, set_idle},
    {32, 32, On::Board, Class::Trunk, set_idle},         {48, 48, On::Board, Class::Trunk, set_global},
    {187, 187, On::Board, Class::Isdn, test_com},        {186, 186, On::Board, Class::Isdn, test_data},
    {189, 189, On::Channel, Class::Isdn, listen},        {188, 188, On::Channel, Class::Isdn, unlisten},
    {193, 193, On::Channel, Class::Isdn, assign},        {191, 191, On::Channel, Class::Isdn, unassign},
    {192, 192, On::Channel, Class::Isdn, xmit_slot},     {181, 181, On::Channel, Class::Isdn, devinfo},
};

// A board message sent to a channel, or the reverse: refused in its class,
// with the status in the header and in data byte 1.
void refuse(const Cmd &c, const Row &r) {
    if (r.cls == Class::Trunk)
        return trunksim::refuse(c.drv, c.m, r.on == On::Board ? trunksim::kErrInvBd : trunksim::kErrInvTs);
    c.isdn(r.reply, kStBadValue, 0, {0, kStBadValue});
}

}  // namespace

Device &shared(Driver &drv, Device &dev) {
    std::string name = dev.attr("same");
    Device *d = name.empty() ? nullptr : drv.find(name);
    return d ? *d : dev;
}

bool is_bri(Driver &drv, Device &dev) {
    Device *b = isdn_board(drv, dev);
    return b && b->attr_long("bri", 0) == 1;
}

bool bri_command(Driver &drv, Device &dev, const Msg &m) {
    if (!is_bri(drv, dev))
        return false;
    uint8_t code = m.cmd_byte(kHdrCode);
    for (const Row &r : kRows) {
        if (r.code != code)
            continue;
        bool board = trunksim::is_board(&dev);
        Cmd c{drv, shared(drv, dev), m};
        if (board != (r.on == On::Board))
            refuse(c, r);
        else
            r.fn(c);
        return true;
    }
    return false;
}

bool bri_board_message(Driver &drv, Device &dev, const Msg &m) {
    constexpr uint8_t kRetBdSt = 17, kRetBdMd = 26, kRetGlob = 49;
    uint8_t sub = m.cmd_byte(6);
    if ((sub != kRetBdSt && sub != kRetBdMd && sub != kRetGlob) || !trunksim::is_board(&dev) || !is_bri(drv, dev))
        return false;
    trunksim::BoardState &b = trunksim::board_state(shared(drv, dev));
    if (sub == kRetBdSt) {
        uint16_t clk = b.globals[kClockGlobal];
        trunksim::answer_w1(drv, m, static_cast<uint16_t>((clk & 1 ? 0x08 : 0) | (clk & 2 ? 0x10 : 0)));
    } else if (sub == kRetBdMd) {
        trunksim::answer(drv, m, trunksim::kOk, {b.board_mode, 0, 0, 0});
    } else {
        auto it = b.globals.find(m.cmd_byte(1));
        uint16_t v = it == b.globals.end() ? 0 : it->second;
        // Status 0 at byte 2, the value at bytes 3 (high) and 4 (low).
        Bytes h = {kIsdnCmd, 0, 0, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0, 200, m.cmd_byte(7)};
        drv.reply(m, 0, h, std::nullopt, 0x500 | 200);
    }
    return true;
}

}  // namespace isdnsim
