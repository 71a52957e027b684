// The value-conversion tables: pairs {ISDN value, generic value} per value
// type, searched in table order, and the event-mask bit pairs.
#include "config_entry.h"

#include <cstddef>

namespace ucis {
namespace {

// Translates values and event masks between the generic and the ISDN side. Both value conversions
// go through convert(), which reads the same table in either direction, so a row serves sets and
// gets alike. The event masks use a separate list of bit pairs and are translated bit by bit.
// Everything here is constant data, so no call order matters.
struct Pair {
    int isdn;
    int generic;
};

// Two ISDN values share generic 7, so a round trip can change the value: 0x09 reads as 7, and 7
// converts back to 0x08.
const Pair bcXferCapTable[] = {{0x00, 2}, {0x08, 7}, {0x09, 7}, {0x10, 3}, {0x11, 4}, {0x18, 1}};

// Repeats occur on both sides: generic 0x68 converts to 2, which reads back as 0x67 because that
// row comes first.
const Pair bcUsrL1Protocol[] = {{1, 0x0D}, {2, 0x67}, {2, 0x68}, {3, 0x65}, {3, 0x66}, {4, 0x69},   {5, 0x10},
                                {5, 0x10}, {6, 0xC9}, {7, 0x10}, {8, 0x0E}, {9, 0x0F}, {0xFF, 0x10}};

const Pair bcUsrRate[] = {{0x00, 0x01}, {0x01, 0x0A}, {0x02, 0x0B}, {0x03, 0x0C}, {0x04, 0x0D}, {0x05, 0x0E},
                          {0x06, 0x11}, {0x07, 0x12}, {0x08, 0x13}, {0x09, 0x15}, {0x0A, 0x16}, {0x0B, 0x17},
                          {0x0C, 0x18}, {0x0E, 0x19}, {0x0F, 0x1A}, {0x10, 0x1B}, {0x15, 0x05}, {0x16, 0x04},
                          {0x17, 0x20}, {0x18, 0x21}, {0x19, 0x02}, {0x1A, 0x03}, {0x1B, 0x06}, {0x1C, 0x07},
                          {0x1D, 0x08}, {0x1E, 0x09}, {0x1F, 0x14}, {0xFF, 0x22}};

const Pair bcAddrPlan[] = {{0, 1}, {1, 2}, {2, 3}, {9, 4}};
const Pair bcAddrType[] = {{1, 3}, {2, 2}, {4, 4}};
const Pair bcSubAddrType[] = {{0x00, 2}, {0x02, 3}, {0x50, 4}};

struct Table {
    int type;
    const Pair *rows;
    std::size_t n;
};

template <std::size_t N> constexpr Table table(int type, const Pair (&rows)[N]) { return {type, rows, N}; }

const Table kTables[] = {table(eBC_XFER_CAP, bcXferCapTable), table(eBC_USR_L1PROTOCOL, bcUsrL1Protocol),
                         table(eBC_USR_RATE, bcUsrRate),      table(eADDR_PLAN, bcAddrPlan),
                         table(eADDR_TYPE, bcAddrType),       table(eSUBADDR_TYPE, bcSubAddrType)};

// nullptr is no error: convert() then passes the value through, as for eSUBADDR_PLAN.
const Table *table_of(int type) {
    for (const Table &t : kTables)
        if (t.type == type)
            return &t;
    return nullptr;
}

// Generic event-mask bit and the ISDN bit it stands for.
const Pair kEvtMask[] = {{0x1, 0x1},      {0x4, 0x2},      {0x8, 0x4},      {0x80, 0x80},      {0x20, 0x100},
                         {0x100, 0x4000}, {0x200, 0x8000}, {0x40, 0x10000}, {0x1000, 0x20000}, {0x8000, 0x80000}};

int convert(int value, int *out, int type, bool to_isdn) {
    const Table *t = table_of(type);
    if (!t) {
        *out = value;
        return 0;
    }
    for (std::size_t i = 0; i < t->n; ++i) {
        const Pair &p = t->rows[i];
        // to_isdn selects the column to search, and the result comes from the other one.
        if ((to_isdn ? p.generic : p.isdn) == value) {
            *out = to_isdn ? p.isdn : p.generic;
            return 0;
        }
    }
    *out = -1;
    return -1;
}

}  // namespace

int convertUCtoCCValue(int generic, int *out, int type) { return convert(generic, out, type, true); }
int convertCCtoUCValue(int isdn, int *out, int type) { return convert(isdn, out, type, false); }

// An empty mask is valid and gives 0.
int UCtoCCEvtMsk(unsigned generic, unsigned *isdn) {
    unsigned out = 0;
    for (const Pair &p : kEvtMask)
        if (generic & static_cast<unsigned>(p.generic)) {
            out |= static_cast<unsigned>(p.isdn);
            // Each translated bit is struck out, so what remains after the loop has no
            // counterpart. Generic 0x6 becomes 0x4 | 0x8 = 0xC with nothing left over; 0x8 matches
            // no row and fails.
            generic &= ~static_cast<unsigned>(p.generic);
        }
    if (generic)
        return -1;
    *isdn = out;
    return 0;
}

// Cannot fail, unlike the other direction: ISDN 0x24 gives 0x100 | 0x2 = 0x102, and an unpaired
// bit such as 0x4000 just disappears.
unsigned CCtoUCEvtMsk(unsigned isdn) {
    unsigned out = 0;
    for (const Pair &p : kEvtMask)
        if (isdn & static_cast<unsigned>(p.isdn))
            out |= static_cast<unsigned>(p.generic);
    return out;
}

}  // namespace ucis
