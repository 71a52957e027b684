// The Corvelcard boards: register writes retried until the board takes
// them, the port check, hard reset, window map in and out (one window swapped
// in at a time on shared windows), and the window maps with the locate.
#include "fp_corvel.h"
#include "fp_util.h"
#include "gpio.h"

// Drives each board through four consecutive I/O ports: control at the base, status bits at base +
// 1, and the window code split over base + 2 and base + 3. Locating a board reads its segment
// count and HP bit, picks a window table from them, finds the row that starts at the wanted
// segment and writes that row's code. Apart from the port check, register changes go through
// do_io, which leaves the bits outside its mask as they were read. Swapping remembers the last
// port mapped in, so that board is mapped out before the next one comes in.
int CVCD_Debug = 0;

namespace {
constexpr uint8_t kResetBit = 0x80, kMapBit = 0x20;
// Retries after the first write, so a register is written at most 12 times.
constexpr int kExtraWrites = 11;
constexpr long kHalfMs = 5;
// Port of the board last swapped in, 0 for none.
uint16_t swapped_in = 0;

// A zero first segment ends each table; a zero code cannot, since code 0 is a valid window.
const CvcdRow OneSegment_Table[] = {
    {0x0, 0xA000}, {0x1, 0xA200}, {0x2, 0xA400}, {0x3, 0xA600}, {0x4, 0xA800}, {0x5, 0xAA00},
    {0x6, 0xAC00}, {0x7, 0xAE00}, {0x8, 0xD000}, {0x9, 0xD200}, {0xA, 0xD400}, {0xB, 0xD600},
    {0xC, 0xD800}, {0xD, 0xDA00}, {0xE, 0xDC00}, {0xF, 0xDE00}, {0, 0},
};
// Rows are found by first segment and carry their own code, so codes 7 and F can stand out of
// order at the end.
const CvcdRow TwoSegment_Table[] = {
    {0x0, 0xA000, 0xA200},
    {0x1, 0xA200, 0xA400},
    {0x2, 0xA400, 0xA600},
    {0x3, 0xA600, 0xA800},
    {0x4, 0xA800, 0xAA00},
    {0x5, 0xAA00, 0xAC00},
    {0x6, 0xAC00, 0xAE00},
    {0x8, 0xD000, 0xD200},
    {0x9, 0xD200, 0xD400},
    {0xA, 0xD400, 0xD600},
    {0xB, 0xD600, 0xD800},
    {0xC, 0xD800, 0xDA00},
    {0xD, 0xDA00, 0xDC00},
    {0xE, 0xDC00, 0xDE00},
    {0x7, 0xC800, 0xCA00},
    {0xF, 0xCC00, 0xCE00},
    {0, 0},
};
// Segments of a row need not adjoin: code A continues from E200 to B800.
const CvcdRow ThreeSegmentB_Table[] = {
    {0x0, 0xA000, 0xA200, 0xA400},
    {0x1, 0xA200, 0xA400, 0xA600},
    {0x3, 0xA600, 0xA800, 0xAA00},
    {0x4, 0xA800, 0xAA00, 0xAC00},
    {0x6, 0xAC00, 0xAE00, 0xD000},
    {0xF, 0xBA00, 0xBC00, 0xBE00},
    {0x7, 0xC000, 0xC200, 0xC400},
    {0x8, 0xD000, 0xD200, 0xD400},
    {0x9, 0xD200, 0xD400, 0xD600},
    {0xB, 0xD600, 0xD800, 0xDA00},
    {0xC, 0xD800, 0xDA00, 0xDC00},
    {0xE, 0xDC00, 0xDE00, 0xA000},
    {0xD, 0xDE00, 0xE000, 0xE200},
    {0xA, 0xE000, 0xE200, 0xB800},
    {0x2, 0xE400, 0xE600, 0xE800},
    {0x5, 0xEA00, 0xEC00, 0xEE00},
    {0, 0},
};
const CvcdRow ThreeSegmentA_Table[] = {
    {0x0, 0xA000, 0xA200, 0xA400},
    {0x1, 0xA200, 0xA400, 0xA600},
    {0x2, 0xA400, 0xA600, 0xA800},
    {0x3, 0xA600, 0xA800, 0xAA00},
    {0x4, 0xA800, 0xAA00, 0xAC00},
    {0x5, 0xAA00, 0xAC00, 0xAE00},
    {0x6, 0xAC00, 0xAE00, 0xD000},
    {0x7, 0xC000, 0xC200, 0xC400},
    {0x8, 0xD000, 0xD200, 0xD400},
    {0x9, 0xD200, 0xD400, 0xD600},
    {0xA, 0xD400, 0xD600, 0xD800},
    {0xB, 0xD600, 0xD800, 0xDA00},
    {0xC, 0xD800, 0xDA00, 0xDC00},
    {0xD, 0xDA00, 0xDC00, 0xDE00},
    {0xE, 0xDC00, 0xDE00, 0xA000},
    {0xF, 0xBA00, 0xBC00, 0xBE00},
    {0, 0},
};

uint8_t read_port(uint16_t port) { return static_cast<uint8_t>(inp(port)); }

// The segments of a row: its non-zero entries after the code.
int row_segments(const CvcdRow &row) {
    // The bound of 4 matters for a full row, which has no zero after its last segment.
    int n = 0;
    while (n < 4 && row[1 + n] != 0)
        ++n;
    return n;
}
}  // namespace

// Touches no hardware: a board that is mapped in stays so, and the next swap will not map it out.
void ResetCorvelState() {
    swapped_in = 0;
    CVCD_Debug = 0;
}

void CVCD_EnableDebugging() { CVCD_Debug = 1; }

// Read-modify-write of the masked bits; value bits outside the mask are dropped. Failure is only
// logged, so callers cannot tell.
void do_io(uint16_t port, uint8_t value, uint8_t mask) {
    const uint8_t want = value & mask;
    const auto written = static_cast<uint8_t>((read_port(port) & ~mask) | want);
    outp(port, written);
    uint8_t back = read_port(port);
    // Only the masked bits are compared, as the others may read back differently.
    for (int i = 0; i < kExtraWrites && (back & mask) != want; ++i) {
        short_delay(kHalfMs);
        outp(port, written);
        short_delay(kHalfMs);
        back = read_port(port);
    }
    if ((back & mask) != want)
        Logger("\nERROR: port %x not responsive! [data = %X, mask = %X]\n", port, value, mask);
}

// Clears the control register and leaves the window code bits at port + 2 zero, so a board must be
// located and mapped again afterwards.
int CVCD_VerifyPort(uint16_t port) {
    outp(port, 0);
    outp(port + 2, 0xFF);
    short_delay(kHalfMs);
    outp(port + 2, 0xFF);
    if (read_port(port + 2) != 0xFF)
        return -1;
    outp(port + 2, 0);
    short_delay(kHalfMs);
    outp(port + 2, 0);
    // The low five bits read as ones even after writing 0. A port that always reads 0xFF passes
    // the first test but fails here.
    return read_port(port + 2) == 0x1F ? 0 : -1;
}

void CVCD_SetHardReset(uint16_t port) { do_io(port, kResetBit, kResetBit); }

void CVCD_ClearHardReset(uint16_t port) {
    // A full low, high, low pulse, so the board sees a reset whatever state the bit was in.
    do_io(port, 0, kResetBit);
    do_io(port, kResetBit, kResetBit);
    do_io(port, 0, kResetBit);
}

void CVCD_MapBoardIn(uint16_t port) { do_io(port, kMapBit, kMapBit); }
void CVCD_MapBoardOut(uint16_t port) { do_io(port, 0, kMapBit); }

void CVCD_SwapInBoard(uint16_t port) {
    // The old board leaves first, so the two never answer in a shared window together.
    if (swapped_in > 0)
        CVCD_MapBoardOut(swapped_in);
    swapped_in = port;
    CVCD_MapBoardIn(port);
}

int CVCD_GetNumSegments(uint16_t port) {
    // The index gives the count less one, and the codes are not in numeric order: 0xC0 means three
    // segments, 0x80 four.
    static const uint8_t kCodes[] = {0x00, 0x40, 0xC0, 0x80};
    const uint8_t bits = read_port(port + 1) & 0xC0;
    for (int i = 0; i < 4; ++i)
        if (kCodes[i] == bits)
            return i + 1;
    return 5;
}

int CVCD_IsHpVersion(uint16_t port) { return (read_port(port + 1) & 0x01) == 0 ? 1 : 0; }

const CvcdRow *CVCD_GetAddressMap(int segments, int hp_version) {
    if (segments == 1)
        return OneSegment_Table;
    if (segments < 1)
        return nullptr;
    if (hp_version)
        return segments == 3 ? ThreeSegmentB_Table : TwoSegment_Table;
    // Also serves two-segment boards, whose locate ignores the third segment column.
    return ThreeSegmentA_Table;
}

int CVCD_LocateBoard(uint16_t port, uint32_t *segments) {
    const int count = CVCD_GetNumSegments(port);
    const CvcdRow *table = CVCD_GetAddressMap(count, CVCD_IsHpVersion(port));
    const CvcdRow *row = table;
    while (row && (*row)[1] != 0 && (*row)[1] != segments[0])
        ++row;
    // A wanted segment of 0 stops at the end row and fails too; neither segments nor the registers
    // have been changed by then.
    if (!row || (*row)[1] == 0) {
        if (CVCD_Debug)
            Logger("ERROR: invalid address!");
        return -1;
    }
    // The caller's array needs room for this many entries, up to four.
    const int n = count < 4 ? count : 4;
    if (AnyDebugEnabled()) {
        Logger("\nBoard %x: Mapping Corvelcard SRAM to %04lX", port, static_cast<unsigned long>(segments[0]));
        for (int i = 1; i < n; ++i)
            Logger(" %04X", (*row)[1 + i]);
    }
    for (int i = 1; i < n; ++i)
        segments[i] = (*row)[1 + i];
    const uint16_t code = (*row)[0];
    // Bit 3 of the code goes to bit 0 of port + 3, the low three bits to the top of port + 2. Code
    // 0xD writes 1 and 0xA0.
    do_io(port + 3, static_cast<uint8_t>(code >> 3), 1);
    do_io(port + 2, static_cast<uint8_t>(code << 5), 0xE0);
    return 0;
}

void CVCD_DumpAddressMap(int segments, int hp_version) {
    const CvcdRow *row = CVCD_GetAddressMap(segments, hp_version);
    if (!row) {
        Logger("No valid memory mapping table available");
        return;
    }
    // Adjoining segments, 0x200 paragraphs apart, print as one range: E000, E200, B800 gives
    // E0000-E3FFF and B8000-B9FFF.
    for (; (*row)[1] != 0; ++row) {
        const int n = row_segments(*row);
        Logger("\t%04X0\t\tuses %04X0-", (*row)[1], (*row)[1]);
        for (int i = 1; i < n; ++i)
            if ((*row)[1 + i] != (*row)[i] + 0x200)
                Logger("%04XF and %04X0-", (*row)[i] + 0x1FF, (*row)[1 + i]);
        Logger("%04XF\n", (*row)[n] + 0x1FF);
    }
}
