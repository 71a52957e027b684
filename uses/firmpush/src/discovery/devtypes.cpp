// The PCI device types: window kind, board class code and the records each
// type gives (a daughterboard record, a second base board).
#include "fp_discovery.h"

// A type may have several rows that differ in class code, such as 1561 with three, so row order
// matters to LookupDevType. Flags add up: 0xB contains 0x1 for a daughterboard and 0x8 for a
// second base board.
const DevTypeRow DevTypeList[] = {
    {1617, 1, 0x103021, 0x3},
    {1617, 1, 0x103031, 0x3},
    {1607, 4, 0x104112, 0x3},
    {1608, 4, 0x104214, 0x3},
    {1609, 4, 0x104214, 0x3},
    {1350, 4, 0x104403, 0x2},
    {1350, 4, 0x104413, 0x2},
    {1654, 4, 0x106001, 0x2},
    {1654, 4, 0x106011, 0x2},
    {1654, 4, 0x106021, 0x2},
    {1317, 4, 0x100492, 0x3},
    {1318, 4, 0x1004A4, 0x3},
    {1319, 4, 0x1004B4, 0x3},
    {1321, 1, 0x102031, 0x2},
    {1377, 4, 0x4901, 0x2},
    {1378, 1, 0x1071, 0x2},
    {1408, 1, 0x1081, 0x2},
    {1561, 4, 0x104091, 0x2},
    {1561, 4, 0x104092, 0x2},
    {1561, 4, 0x1040A2, 0x2},
    {1651, 1, 0x107001, 0x2},
    {1652, 1, 0x107001, 0x2},
    {1653, 1, 0x107001, 0x2},
    {1540, 4, 0x100482, 0x2},
    {1541, 4, 0x100484, 0x3},
    {1669, 4, 0x100492, 0xB},
    {1671, 4, 0x1004A4, 0xB},
    {1673, 4, 0x1004B4, 0xB},
    {1800, 4, 0x104314, 0x2},
    {1799, 4, 0x104314, 0x3},
    {0, 0, 0, 0},
};

// Returns the first match, so 1561 gives the row with 0x104091. Type 0 marks the end and yields
// null, like an unlisted type.
const DevTypeRow *LookupDevType(uint32_t type) {
    for (const DevTypeRow *r = DevTypeList; r->type != 0; ++r)
        if (r->type == type)
            return r;
    return nullptr;
}
