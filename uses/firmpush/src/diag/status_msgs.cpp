// The texts of the boot loader's status messages, by kind, with the module
// names read from the boot-loader area and the reasons a module was skipped.
#include <cstring>

#include "fp_diag.h"
#include "fp_mailbox.h"
#include "fp_options.h"

namespace {
constexpr uint32_t kWindow = 0x2000;
constexpr unsigned kNameBytes = 32;

// The ids are single bits, so one word can carry several reasons. The end row has no text, which
// is why the loop has to stop on the id.
const TableEntry SkipReasons[] = {
    {1, "doesn't support product ID"},
    {2, "doesn't support ZKM environment"},
    {4, "doesn't support User feature(s)"},
    {8, "is not registered for download"},
    {16, "is not support by DSP hardware"},
    {32, "it has already been downloaded"},
    {kTableEnd, nullptr},
};

// The 32-bit value of words i and i + 1, word i + 1 the high word.
unsigned long L(const uint16_t *m, int i) {
    return static_cast<unsigned long>(m[i]) | static_cast<unsigned long>(m[i + 1]) << 16;
}
}  // namespace

// The dump and test handler gets the message first, and its text is printed here only if that
// handler returns 0. The pause applies in both cases.
void gl_dostatus(BoardRecord *b, const uint16_t *m) {
    if (!ProcessDspDumpMsgs(b, m))
        ProcessStatusMsgs(b, m);
    if (PauseAfterDebugOutput)
        WaitForEnterKey("to continue: ");
}

// The buffer must hold kNameBytes, as all 32 bytes are cleared whatever length is read. An offset
// outside the window gives an empty name.
void GetModuleName(BoardRecord *b, const uint16_t *m, char *name) {
    // The name is read only inside the boot loader's window.
    uint32_t offset = m[5];
    unsigned n = kNameBytes;
    if (offset >= kWindow)
        n = 0;
    else if (offset + n > kWindow)
        n = kWindow - offset;
    std::memset(name, 0, kNameBytes);
    if (n)
        memread_str(b, reinterpret_cast<uint8_t *>(name), b->boot_area + offset, n);
    // A full 32-byte read may bring no terminator, so the last byte is given up for one.
    name[kNameBytes - 1] = '\0';
}

// Prints a line for each listed bit set in word 4; a value of 5 gives the product ID and the User
// feature reasons. Bits without a row print nothing.
void PrintReasons(const uint16_t *m) {
    for (const TableEntry *r = SkipReasons; r->id != kTableEnd; ++r)
        if (m[4] & r->id)
            Logger("\n      - %s", r->text);
}

// Logs a board heading and then the text for the kind in word 1. The heading starts with a line
// break, so most texts end without one. Words up to 7 are read, so a message needs eight words.
void ProcessStatusMsgs(BoardRecord *b, const uint16_t *m) {
    if (b->device_type == kDevPci)
        Logger("\n[Board %x Slot %x Bus %x] ", b->board_id, b->slot, b->pci_bus);
    else
        Logger("\n[Board %x] ", b->board_id);
    char name[kNameBytes];
    switch (m[1]) {
    // L joins two words with the low one first: words 4 and 5 holding 0x5678 and 0x1234 print as
    // 12345678.
    case 1: Logger("Module: class %x, type %x, ZKM: %08lx, FEAT: %08lx", m[2], m[3], L(m, 4), L(m, 6)); break;
    case 2:
        GetModuleName(b, m, name);
        Logger("\"%s\" is being downloaded via KEM(0x%x).download", name, m[2]);
        break;
    case 3:
        // Words 4 and 5 are both in use here, the reasons in 4 and the name's offset in 5.
        GetModuleName(b, m, name);
        Logger("\"%s\" is being skipped because:", name);
        PrintReasons(m);
        break;
    case 4: Logger("ZKMMASK: 0x%08lx, PIDMASK: 0x%08lx, FEATMASK: 0x%08lx", L(m, 4), L(m, 2), L(m, 6)); break;
    case 5: Logger("KINDLER started"); break;
    case 6: Logger("KINDLER execution mark 0x%x", m[2]); break;
    case 7: Logger("Invoking KEM(0x%x).download: 0x%04x:0x%04x(0x%x,0x%x)", m[2], m[4], m[3], m[5], m[6]); break;
    case 8: Logger("Memory request from KEM 0x%x, for 0x%x bytes", m[2], m[3]); break;
    // Only the segment is sent; the offset is printed as a fixed 0000.
    case 9: Logger("Memory allocated for KEM 0x%x at 0x%04x:0000 for 0x%x bytes", m[2], m[4], m[3]); break;
    case 10: Logger("New memory block created at 0x%04x:0000 for 0x%x bytes", m[2], m[3]); break;
    case 11: Logger("Raw data downloaded to 0x%04x:%04x for 0x%x bytes", m[3], m[2], m[4]); break;
    case 12:
        Logger("KEM 0x%x installed for class 0x%x. dnld: 0x%04x:%04x, close 0x%04x:%04x", m[2], m[3], m[5], m[4], m[7],
               m[6]);
        break;
    case 13: Logger("DSP X MASK: %04x%04x", m[3], m[2]); break;
    case 14: Logger("DSP Z MASK: %04x%04x", m[3], m[2]); break;
    case 15: Logger("Invoking KEM(0x%x).init: 0x%04x:0x%04x(0x%x)", m[2], m[4], m[3], m[5]); break;
    case 16: Logger("Invoking KEM(0x%x).close: 0x%04x:0x%04x(0x%x)", m[2], m[4], m[3], m[5]); break;
    case 17:
        GetModuleName(b, m, name);
        Logger("\"%s\" module was skipped by KEM(0x%x)", name, m[7]);
        PrintReasons(m);
        break;
    case 25: Logger("DSP data: 0x%06lx\n", L(m, 2)); break;
    // Unlike the 32-bit values, the serial number is printed in the order its words arrive.
    case 32: Logger("Serial number: <%04x%04x%04x%04x>", m[2], m[3], m[4], m[5]); break;
    case 33: Logger("DSP Input clock was switched. Wrote %d to %04X:%04X", m[2], m[3], m[4]); break;
    case 34: Logger("DSP PLL was configured. Divisor=%d  Multiplier=%d  ConfigByte=0x%X", m[2], m[3], m[4]); break;
    case 192: Logger("Read EEPROM with select %04X at address %04X: data = %04X", m[2], m[3], m[4]); break;
    // Kinds 18 to 24 have no case, so one that the dump and test handler leaves unhandled is shown
    // raw here.
    default:
        Logger("Unknown status msg:%04x %04x %04x %04x %04x %04x %04x", m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        break;
    }
}
