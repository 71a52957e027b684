// Control commands of the trunk families in the simulated driver: line
// conditions a script raises on a board or a time slot, and what a time
// slot's line and bus carry.
//
//   alarm BOARD CODE      the board reports alarm CODE (0..255) as event
//                         sub-command 101 (the library's 0x2048)
//   sigbits SLOT BITS     the slot's line delivers signalling bits BITS
//                         (0..15, A = 1 .. D = 8): event 0x204D when the
//                         slot's mask asks for one of the changes
//   pulse SLOT DIGITS     the slot's line delivers pulse digits: one event
//                         0x2051 per digit while pulse-digit events are on
//   slot SLOT             "ok tx=B rx=B xmit=N listen=N hears=..." (the
//                         bits in hex, - for no bus slot, what the bus
//                         slot it listens to carries)
//
// Each answers "ok N" with N the messages sent, or "error: ...".
#include <sstream>
#include <string>

#include "trunk/sim.h"

namespace trunksim {

bool number(const std::string &s, long lo, long hi, long &out) {
    try {
        size_t used = 0;
        out = std::stol(s, &used, 0);
        return used == s.size() && out >= lo && out <= hi;
    } catch (...) {
        return false;
    }
}

}  // namespace trunksim

namespace {

using namespace trunksim;
using Args = std::vector<std::string>;

Device *arg_of(Driver &drv, const Args &a, bool (*kind)(const Device *)) {
    Device *d = a.empty() ? nullptr : kvsim::device_arg(drv, a[0]);
    return kind(d) ? d : nullptr;
}

std::string ok(int n) { return "ok " + std::to_string(n); }

std::string alarm(Driver &drv, const Args &a) {
    Device *b = arg_of(drv, a, is_board);
    long code = 0;
    if (!b || a.size() != 2 || !number(a[1], 0, 255, code))
        return "error: usage alarm BOARD CODE (a trunk board, 0..255)";
    return ok(event(drv, *b, kEvAlarm, static_cast<uint8_t>(code)));
}

std::string sigbits(Driver &drv, const Args &a) {
    Device *s = arg_of(drv, a, is_slot);
    long bits = 0;
    if (!s || a.size() != 2 || !number(a[1], 0, kBits, bits))
        return "error: usage sigbits SLOT BITS (a trunk time slot, 0..15)";
    return ok(receive_bits(drv, *s, static_cast<uint8_t>(bits)));
}

std::string pulse(Driver &drv, const Args &a) {
    Device *s = arg_of(drv, a, is_slot);
    if (!s || a.size() != 2 || a[1].find_first_not_of("0123456789") != std::string::npos)
        return "error: usage pulse SLOT DIGITS (a trunk time slot, digits 0-9)";
    int n = 0;
    for (char c : a[1])
        n += receive_digit(drv, *s, static_cast<uint8_t>(c));
    return ok(n);
}

std::string signal_text(const kvsim::Signal &s) {
    switch (s.kind) {
    case kvsim::Signal::Kind::Tone:
        return "tone " + std::to_string(s.freq1) + (s.freq2 ? "+" + std::to_string(s.freq2) : "");
    case kvsim::Signal::Kind::Digit: return std::string("digit ") + s.digit;
    default: return "silence";
    }
}

std::string slot_text(std::optional<int> v) { return v ? std::to_string(*v) : "-"; }

std::string show(Driver &drv, const Args &a) {
    Device *s = arg_of(drv, a, is_slot);
    if (!s || a.size() != 1)
        return "error: usage slot SLOT (a trunk time slot)";
    bus_start(drv);
    SlotState &st = slot_state(*s);
    kvsim::Bus &bus = drv.bus();
    std::ostringstream os;
    os << std::hex << "ok tx=" << int(st.tx) << " rx=" << int(st.rx) << std::dec
       << " xmit=" << slot_text(bus.xmit_slot(bus_side(*s))) << " listen=" << slot_text(bus.listen_slot(bus_side(*s)))
       << " hears=" << signal_text(bus.heard(bus_side(*s)));
    return os.str();
}

}  // namespace

KVSIM_BOARD_FAMILY(trunk_controls) {
    kvsim::register_controls("trunk",
                             {
                                 {"alarm", alarm},
                                 {"sigbits", sigbits},
                                 {"pulse", pulse},
                                 {"slot", show},
                             });
}
