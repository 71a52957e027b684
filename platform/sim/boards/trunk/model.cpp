// The trunk model of the simulated driver (see trunk/sim.h): spans, their
// time slots and loops, the board's answers and events, signalling across
// looped spans and the line between looped time slots.
#include <set>

#include "trunk/sim.h"

namespace trunksim {

namespace {

constexpr long kT1Slots = 24;
constexpr long kE1Slots = 30;
constexpr unsigned kTestToneHz = 1004;

// Where a time slot's loop leads, found once (state key "trunk.link").
struct Link {
    // Set even when the search finds nothing, so a slot without a far end is not searched for
    // again and later attribute changes are not noticed.
    bool known = false;
    uint32_t far = kvsim::kNoHandle;
};

// The firmware mask bits of a bit turning on and off, for A, B, C and D.
constexpr uint16_t kOnBit[4] = {0x001, 0x004, 0x100, 0x400};
constexpr uint16_t kOffBit[4] = {0x002, 0x008, 0x200, 0x800};

}  // namespace

SlotState &slot_state(Device &d) { return d.state<SlotState>("trunk.slot"); }
BoardState &board_state(Device &d) { return d.state<BoardState>("trunk.board"); }

bool is_board(const Device *d) { return d && d->kind == "tkbd"; }
bool is_slot(const Device *d) { return d && (d->kind == "tkts" || d->kind == kIsdnLineKind); }

// The slots attribute overrides the span's usual size: 30 for span=e1, 24 for any other value or
// none.
long span_slots(const Device &board) {
    long def = board.attr("span") == "e1" ? kE1Slots : kT1Slots;
    return board.attr_long("slots", def);
}

Device *board_of(Driver &drv, const Device &slot) {
    Device *b = drv.find(slot.attr("board"));
    return is_board(b) ? b : nullptr;
}

// Index i holds slot number i + 1, so slot=5 lands at index 4. Numbers without a device stay null
// and callers must test for that. A missing or out-of-range number is dropped, and of two devices
// with the same number the first listed wins.
std::vector<Device *> slots_of(Driver &drv, const Device &board) {
    long n = span_slots(board);
    std::vector<Device *> out(n > 0 ? static_cast<size_t>(n) : 0, nullptr);
    for (Device *d : drv.devices()) {
        if (!is_slot(d) || d->attr("board") != board.name)
            continue;
        long i = d->attr_long("slot", 0) - 1;
        if (i >= 0 && i < n && !out[static_cast<size_t>(i)])
            out[static_cast<size_t>(i)] = d;
    }
    return out;
}

// A loop may be declared at either end: the board's own loop attribute is tried first, then a
// board that names this one. A board looped to itself counts as not looped.
Device *looped(Driver &drv, const Device &board) {
    Device *other = drv.find(board.attr("loop"));
    if (is_board(other) && other != &board)
        return other;
    for (Device *d : drv.devices())
        if (is_board(d) && d != &board && d->attr("loop") == board.name)
            return d;
    return nullptr;
}

// Pairs slots by equal number on the two looped boards. The handle is kept rather than the
// pointer, and the device is looked up anew on each call.
Device *far_slot(Driver &drv, Device &slot) {
    Link &l = slot.state<Link>("trunk.link");
    if (!l.known) {
        l.known = true;
        Device *b = board_of(drv, slot);
        Device *peer = b ? looped(drv, *b) : nullptr;
        long i = slot.attr_long("slot", 0) - 1;
        if (peer && i >= 0) {
            std::vector<Device *> s = slots_of(drv, *peer);
            if (i < static_cast<long>(s.size()) && s[static_cast<size_t>(i)])
                l.far = s[static_cast<size_t>(i)]->handle;
        }
    }
    return l.far == kvsim::kNoHandle ? nullptr : drv.device(l.far);
}

// A slot's own attribute wins over its board's, and the default applies when neither has it.
long span_attr(Driver &drv, const Device &dev, const std::string &key, long def) {
    if (dev.attrs.count(key))
        return dev.attr_long(key, def);
    const Device *b = is_slot(&dev) ? board_of(drv, dev) : nullptr;
    return b ? b->attr_long(key, def) : def;
}

namespace {

Bytes area(uint8_t lstat, const uint8_t (&r)[4], uint8_t sub, uint8_t chan) {
    Bytes a(8, 0);
    a[0] = kCmd;
    a[1] = lstat;
    for (size_t i = 0; i < 4; ++i)
        a[2 + i] = r[i];
    a[6] = sub;
    a[7] = chan;
    return a;
}

}  // namespace

void answer(Driver &drv, const Msg &m, uint8_t lstat, const uint8_t (&r)[4], std::optional<Bytes> data) {
    uint8_t sub = m.cmd_byte(6);
    // The last argument follows from the sub-command: 80 (0x50) gives 0x250.
    drv.reply(m, 0, area(lstat, r, sub, m.cmd_byte(7)), std::move(data), 0x200 + sub);
}

void answer_w1(Driver &drv, const Msg &m, uint16_t w1, std::optional<Bytes> data) {
    // Low byte first: 0x0018 puts 0x18 in r2 and 0 in r3.
    const uint8_t r[4] = {static_cast<uint8_t>(w1), static_cast<uint8_t>(w1 >> 8), 0, 0};
    answer(drv, m, kOk, r, std::move(data));
}

void refuse(Driver &drv, const Msg &m, uint8_t lstat) {
    uint8_t chan = m.cmd_byte(7);
    const uint8_t r[4] = {};
    drv.reply(m, 0, area(lstat, r, m.cmd_byte(6), chan), std::nullopt, chan == 255 ? 0x260 : 0x261);
}

// Compare and swap: the data holds the expected word, then the new one. The reply carries the word
// from before the change either way, so the sender learns whether the swap happened by comparing
// it with what it expected.
void state_test_and_set(Driver &drv, const Msg &m, uint16_t &word) {
    if (!m.data || m.data->size() < 4)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    Bytes out(8, 0);
    kvsim::put_u16le(out, 4, word);
    if (word == kvsim::get_u16le(*m.data, 0))
        word = kvsim::get_u16le(*m.data, 2);
    drv.reply(m, 0x1005, {}, out);
}

// Sends no reply, and data shorter than a word leaves the state as it was.
void state_set(const Msg &m, uint16_t &word) {
    if (m.data && m.data->size() >= 2)
        word = kvsim::get_u16le(*m.data, 0);
}

int event(Driver &drv, const Device &dev, uint8_t sub, uint8_t lstat, const uint8_t (&r)[4],
          std::optional<Bytes> data) {
    Bytes ctl = kvsim::make_ctl(dev.handle, kvsim::MT_EVENT, 0x2002, 0, 1);
    Bytes a = area(lstat, r, sub, is_board(&dev) ? 255 : 0);
    kvsim::put_bytes(ctl, kvsim::kOffReply, a.data(), a.size());
    return drv.event(dev.handle, ctl, std::move(data));
}

// The far slot gets the bits within this call. Receiving never transmits, so a looped pair does
// not echo.
void transmit_bits(Driver &drv, Device &slot, uint8_t bits) {
    slot_state(slot).tx = bits & kBits;
    if (Device *far = far_slot(drv, slot))
        receive_bits(drv, *far, bits & kBits);
}

int receive_bits(Driver &drv, Device &slot, uint8_t bits) {
    SlotState &s = slot_state(slot);
    uint8_t changed = (s.rx ^ bits) & kBits;
    s.rx = bits & kBits;
    // Comes before the mask test, so the node's streams hear of changes the slot's mask leaves
    // out.
    if (changed && slot.attrs.count("node"))
        old_signal(drv, slot, changed, s.rx);
    // Going from A (1) to B (2) changes 3, so wanted is 0x002 | 0x004 = 0x006; if the mask has
    // either bit, one event carries 0x32.
    uint16_t wanted = 0;
    for (int i = 0; i < 4; ++i)
        if (changed & (1u << i))
            wanted |= (s.rx & (1u << i)) ? kOnBit[i] : kOffBit[i];
    if (!(wanted & s.sigmask))
        return 0;
    // Low nibble: the bits now; next nibble: the bits that changed.
    return event(drv, slot, kEvSignal, static_cast<uint8_t>(s.rx | changed << 4));
}

int receive_digit(Driver &drv, Device &slot, uint8_t digit) {
    if (!slot_state(slot).pdigits)
        return 0;
    return event(drv, slot, kEvPulseDigit, digit);
}

void line_changed(Driver &drv, Device &slot) {
    Device *far = far_slot(drv, slot);
    if (!far)
        return;
    kvsim::Bus &bus = drv.bus();
    // A test tone on the slot replaces whatever it hears from the bus.
    kvsim::Signal sig = slot_state(slot).tone ? kvsim::Signal::tone(kTestToneHz) : bus.heard(bus_side(slot));
    // An unchanged signal is not transmitted again.
    if (bus.sending(bus_side(*far)) != sig)
        bus.transmit(bus_side(*far), sig);
}

// Works once per driver, so callers may call it freely before using the bus. The watch keeps a
// reference to the driver, which must outlive it.
void bus_start(Driver &drv) {
    static std::set<Driver *> started;
    if (!started.insert(&drv).second)
        return;
    for (Device *d : drv.devices())
        if (is_slot(d) && d->attrs.count("ts"))
            drv.bus().assign(bus_side(*d), static_cast<int>(d->attr_long("ts", 0)));
    drv.bus().watch("trunk", [&drv](const kvsim::Endpoint &ep, const kvsim::Signal &) {
        if (ep.side != kvsim::Side::Trunk)
            return;
        if (Device *d = drv.device(ep.device))
            line_changed(drv, *d);
    });
}

}  // namespace trunksim
