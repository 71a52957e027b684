// The checks of a number answer: the question's range, then its checker
// against the boards already described (interrupts, ports, locator IDs and
// memory addresses).
#include <cstdio>

#include "bp_records.h"

// The valid addresses are unevenly spaced (0xAC000 is followed by 0xBA000), so they are looked up,
// not computed. The closing 0 ends the walk in chk_corvel_addr and must stay last.
const uint32_t CorvelCardAddr[] = {0xA0000, 0xA2000, 0xA4000, 0xA6000, 0xA8000, 0xAA000, 0xAC000, 0xBA000,
                                   0xC0000, 0xC8000, 0xCC000, 0xD0000, 0xD2000, 0xD4000, 0xD6000, 0xD8000,
                                   0xDA000, 0xDC000, 0xDE000, 0xE0000, 0xE4000, 0xEA000, 0};

namespace {
const char kIrqInUse[] = "This IRQ is being used by other Kelvarin boards";
const char kIrqVoice[] = "This IRQ is being used by other Kelvarin voice boards";
const char kIrqNet[] = "This IRQ is being used by Kelvarin network boards";
const char kPortInUse[] = "This I/O port is being used by another board";

const char *voice_or_net(uint32_t v) {
    if (v == HdwIrq)
        return kIrqVoice;
    if (v == NetIrq)
        return kIrqNet;
    return nullptr;
}
}  // namespace

const char *chk_net_irq(uint32_t v) {
    if (v == 8 || v == 9 || v == 13)
        return kUseRowError;
    return (v == HdwIrq || v == PgmIrq) ? kIrqInUse : nullptr;
}
const char *chk_hw_irq(uint32_t v) {
    if (v == 8 || v == 13)
        return kUseRowError;
    return (v == NetIrq || v == PgmIrq) ? kIrqInUse : nullptr;
}
const char *chk_evoice_irq(uint32_t v) { return (v == 6 || v == 8) ? kUseRowError : voice_or_net(v); }
const char *chk_qlx_irq(uint32_t v) { return (v == 8 || v == 13) ? kUseRowError : voice_or_net(v); }
// Only records whose code has bit 0x800 or 0x1 count as port users. 0x302 leaves remainder 2 and
// is refused before the table is searched.
const char *chk_port(uint32_t v) {
    if (v % 4)
        return "I/O port must be a multiple of 4";
    return CheckForConflict(0x801, v) ? kPortInUse : nullptr;
}
const char *chk_net_port(uint32_t v) {
    if (v % 8)
        return "I/O port must be a multiple of 8";
    return CheckForConflict(0x801, v) ? kPortInUse : nullptr;
}
// For kinds with bit 0x8, port_id holds the locator ID, so the port search serves here too.
const char *chk_qlx_id(uint32_t v) {
    return CheckForConflict(0x8, v) ? "This board locator ID is being used by another board" : nullptr;
}
const char *chk_fixed_addr(uint32_t v) { return AddressCheck(0x80, v); }
const char *chk_corvel_addr(uint32_t v) {
    for (const uint32_t *a = CorvelCardAddr; *a; ++a)
        if (*a == v)
            return AddressCheck(0x2, v);
    return "This is not a valid address for this board";
}
const char *chk_evoice_addr(uint32_t v) { return AddressCheck(0x10, v); }
// 0xD2000 would pass the 0x2000 test in AddressCheck but leaves remainder 0x2000 here, so the
// stricter test comes first.
const char *chk_span_addr(uint32_t v) {
    if (v % 0x8000)
        return "Address must be a multiple of 0x8000";
    return AddressCheck(0x10, v);
}
// The bus carries 24 or 32 time slots, nothing between.
const char *chk_zkm_slots(uint32_t v) { return (v == 24 || v == 32) ? nullptr : kUseRowError; }

int CheckForConflict(uint32_t mask, uint32_t value) {
    for (int i = 0; i < kMaxBoards; ++i)
        if ((Board[i].code & mask) && Board[i].port_id == value)
            return 1;
    return 0;
}

// Bit 0x80 in the mask demands an address of its own. Any other mask allows sharing with boards
// whose code has one of its bits: with mask 0x10, an address held by a 0x10 board is accepted, one
// held by a board without that bit is refused.
const char *AddressCheck(uint32_t mask, uint32_t address) {
    if (address % 0x2000)
        return "Address must be a multiple of 0x2000";
    for (int i = 0; i < kMaxBoards; ++i) {
        if (Board[i].address != address)
            continue;
        if (mask & 0x80)
            return "This memory address is being used by another board";
        if (!(Board[i].code & mask))
            return "This memory address is being used by an incompatible board";
    }
    return nullptr;
}

bool ValueCheck(const Question *row, int64_t value) {
    const char *why = nullptr;
    // Compared in 64 bits: 4294967301 is refused here, whereas a cast to 32 bits first would have
    // turned it into 5.
    if (value < static_cast<int64_t>(row->min) || value > static_cast<int64_t>(row->max))
        why = row->error;
    else if (row->check) {
        why = row->check(static_cast<uint32_t>(value));
        // Compared by address, so a checker must return the kUseRowError array itself, not a text
        // equal to it.
        if (why == kUseRowError)
            why = row->error;
    }
    if (!why)
        return true;
    std::printf("     %s\n", why);
    return false;
}
