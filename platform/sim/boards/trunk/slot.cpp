// The time-slot sub-commands of the trunk families in the simulated driver:
// signalling bits (sent across the loop), signalling mode, idle, tone, the
// signalling and pulse-digit event masks, wink, pulse dialling and the
// multi-task function.
//
// Catalogue attributes read here (slot, else its board): wink_ms=N (default
// 150), pulse_ms=N, the time per dialled digit (default 100).
#include <string>

#include "trunk/sim.h"

namespace {

using namespace trunksim;

constexpr long kWinkMs = 150;
constexpr long kPulseMs = 100;
constexpr uint8_t kBitA = 0x01;

uint16_t word1(const Msg &m) { return static_cast<uint16_t>(m.cmd_byte(1) | m.cmd_byte(2) << 8); }

// Receive bits in the low nibble, transmit bits in the next.
void rettssg(Driver &drv, Device &d, const Msg &m) {
    SlotState &s = slot_state(d);
    const uint8_t r[4] = {static_cast<uint8_t>(s.rx | s.tx << 4)};
    answer(drv, m, kOk, r);
}

// New values in the low nibble, the bits to change in the next.
void settssg(Driver &drv, Device &d, const Msg &m) {
    uint16_t w = word1(m);
    uint8_t change = (w >> 4) & kBits, values = w & kBits;
    SlotState &s = slot_state(d);
    uint8_t bits = static_cast<uint8_t>((s.tx & ~change) | (values & change));
    answer(drv, m, kOk);
    transmit_bits(drv, d, bits);
}

void sigmode(Driver &drv, Device &d, const Msg &m) {
    slot_state(d).transparent = m.cmd_byte(6) == 28;
    answer(drv, m, kOk);
}

void idle(Driver &drv, Device &d, const Msg &m) {
    slot_state(d).idle = m.cmd_byte(6) == 37;
    answer(drv, m, kOk);
}

void tone(Driver &drv, Device &d, const Msg &m) {
    slot_state(d).tone = m.cmd_byte(6) == 41;
    answer(drv, m, kOk);
    bus_start(drv);
    line_changed(drv, d);
}

void pdigits(Driver &drv, Device &d, const Msg &m) {
    slot_state(d).pdigits = m.cmd_byte(6) == 43;
    answer(drv, m, kOk);
}

void retmm(Driver &drv, Device &d, const Msg &m) { answer_w1(drv, m, slot_state(d).sigmask); }

void sigmask(Driver &drv, Device &d, const Msg &m) {
    uint16_t &mask = slot_state(d).sigmask;
    mask = m.cmd_byte(6) == 54 ? mask | word1(m) : mask & ~word1(m);
    answer(drv, m, kOk);
}

// Status byte: 0x01 idle transmission, 0x02 transparent signalling, 0x04
// tone, 0x08 a wink or dial in progress.
void rettsst(Driver &drv, Device &d, const Msg &m) {
    SlotState &s = slot_state(d);
    const uint8_t r[4] = {
        static_cast<uint8_t>((s.idle ? 1 : 0) | (s.transparent ? 2 : 0) | (s.tone ? 4 : 0) | (s.busy ? 8 : 0))};
    answer(drv, m, kOk, r);
}

// The A bit flips for the wink's time and comes back; then the completion.
void wink(Driver &drv, Device &d, const Msg &m) {
    SlotState &s = slot_state(d);
    if (s.busy)
        return refuse(drv, m, kErrBusy);
    s.busy = true;
    uint8_t before = s.tx;
    transmit_bits(drv, d, before ^ kBitA);
    uint32_t h = d.handle;
    drv.after(span_attr(drv, d, "wink_ms", kWinkMs), [&drv, h, before, m] {
        Device *dev = drv.device(h);
        if (!dev)
            return;
        slot_state(*dev).busy = false;
        transmit_bits(drv, *dev, before);
        answer(drv, m, kOk);
    });
}

// The length-prefixed string: its length and first four characters in the
// command (165..169), the rest in the data part. Each digit reaches the
// looped slot in its turn; the completion follows the last.
void dial(Driver &drv, Device &d, const Msg &m) {
    SlotState &s = slot_state(d);
    size_t len = m.cmd_byte(1);
    std::string digits;
    for (size_t i = 0; i < len && i < 4; ++i)
        digits.push_back(static_cast<char>(m.cmd_byte(static_cast<int>(2 + i))));
    for (size_t i = 4; i < len && m.data && i - 4 < m.data->size(); ++i)
        digits.push_back(static_cast<char>((*m.data)[i - 4]));
    if (digits.size() != len || len == 0)
        return refuse(drv, m, kErrBadVal);
    if (s.busy)
        return refuse(drv, m, kErrBusy);
    s.busy = true;
    long step = span_attr(drv, d, "pulse_ms", kPulseMs);
    uint32_t h = d.handle;
    for (size_t i = 0; i < digits.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(digits[i]);
        bool last = i + 1 == digits.size();
        drv.after(step * static_cast<long>(i + 1), [&drv, h, c, last, m] {
            Device *dev = drv.device(h);
            if (!dev)
                return;
            if (Device *far = far_slot(drv, *dev))
                receive_digit(drv, *far, c);
            if (last) {
                slot_state(*dev).busy = false;
                answer(drv, m, kOk);
            }
        });
    }
}

// The function's result is 0 (done).
void mtfcn(Driver &drv, Device &, const Msg &m) { answer(drv, m, kOk); }

}  // namespace

KVSIM_BOARD_FAMILY(trunk_slot) {
    register_subs({
        {25, Level::Slot, rettssg},
        {28, Level::Slot, sigmode},
        {30, Level::Slot, sigmode},
        {35, Level::Slot, idle},
        {37, Level::Slot, idle},
        {39, Level::Slot, settssg},
        {40, Level::Slot, tone},
        {41, Level::Slot, tone},
        {42, Level::Slot, pdigits},
        {43, Level::Slot, pdigits},
        {44, Level::Slot, retmm},
        {45, Level::Slot, rettsst},
        {52, Level::Slot, sigmask},
        {54, Level::Slot, sigmask},
        {64, Level::Slot, wink},
        {66, Level::Slot, mtfcn},
        {67, Level::Slot, dial},
    });
}
