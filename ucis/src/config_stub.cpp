// Stand-in of the run-time configuration's value conversion, holding the
// tables the make-call block needs; the configuration's own conversion
// replaces this file.
#include "config_entry.h"

#include <cstddef>

namespace ucis {
namespace {

// Converts generic values to ISDN values, in that direction only. convertUCtoCCValue picks the
// table of the value type from kTables and scans its rows for the generic value. It defines the
// same function as config_values.cpp, so a program can link only one of the two.
struct Pair {
    int isdn;
    int uc;
};

const Pair kXferCap[] = {{0x00, 2}, {0x08, 7}, {0x09, 7}, {0x10, 3}, {0x11, 4}, {0x18, 1}};
// Row order decides where a generic value repeats: 0x10 stands beside 5, 7 and 0xFF, and converts
// to 5.
const Pair kUsrL1[] = {{1, 0x0D}, {2, 0x67}, {2, 0x68}, {3, 0x65}, {3, 0x66}, {4, 0x69},   {5, 0x10},
                       {5, 0x10}, {6, 0xC9}, {7, 0x10}, {8, 0x0E}, {9, 0x0F}, {0xFF, 0x10}};
const Pair kUsrRate[] = {{0x00, 0x01}, {0x01, 0x0A}, {0x02, 0x0B}, {0x03, 0x0C}, {0x04, 0x0D}, {0x05, 0x0E},
                         {0x06, 0x11}, {0x07, 0x12}, {0x08, 0x13}, {0x09, 0x15}, {0x0A, 0x16}, {0x0B, 0x17},
                         {0x0C, 0x18}, {0x0E, 0x19}, {0x0F, 0x1A}, {0x10, 0x1B}, {0x15, 0x05}, {0x16, 0x04},
                         {0x17, 0x20}, {0x18, 0x21}, {0x19, 0x02}, {0x1A, 0x03}, {0x1B, 0x06}, {0x1C, 0x07},
                         {0x1D, 0x08}, {0x1E, 0x09}, {0x1F, 0x14}, {0xFF, 0x22}};
const Pair kAddrPlan[] = {{0, 1}, {1, 2}, {2, 3}, {9, 4}};
const Pair kAddrType[] = {{1, 3}, {2, 2}, {4, 4}};
const Pair kSubAddrType[] = {{0x00, 2}, {0x02, 3}, {0x50, 4}};

struct Table {
    int type;
    const Pair *pairs;
    std::size_t n;
};

// Takes the row count from the array type, so it follows when rows are added.
template <std::size_t N> constexpr Table table(int type, const Pair (&p)[N]) { return {type, p, N}; }

const Table kTables[] = {table(eBC_XFER_CAP, kXferCap), table(eBC_USR_L1PROTOCOL, kUsrL1),
                         table(eBC_USR_RATE, kUsrRate), table(eADDR_PLAN, kAddrPlan),
                         table(eADDR_TYPE, kAddrType),  table(eSUBADDR_TYPE, kSubAddrType)};

}  // namespace

int convertUCtoCCValue(int uc_value, int *cc_value, int type) {
    for (const Table &t : kTables) {
        if (t.type != type)
            continue;
        for (std::size_t i = 0; i < t.n; ++i)
            if (t.pairs[i].uc == uc_value) {
                *cc_value = t.pairs[i].isdn;
                return 0;
            }
        *cc_value = -1;
        // A type with a table accepts only listed values: address plan 4 gives 9, but 6 fails here
        // instead of passing through.
        return -1;
    }
    *cc_value = uc_value;
    return 0;
}

}  // namespace ucis
