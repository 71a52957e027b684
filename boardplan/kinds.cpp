// The kind tables, the kind list of the run and how a table is added to it.
#include <cstdio>

#include "bp_tables.h"

// Holds the board kinds in constant tables, one per product group, and gathers those of a run into
// BoardInfo. SelectBoardsFromFWLs calls SelectBoardType for each firmware match; the table's rows
// are appended in order and its bit is set in BoardsSelected. MakeNewCFGfile later passes those
// bits to the copy filter.
const KindRow CCM_Info[] = {{"KSI-24/CCM", 0x198C00, "lqiSAMPL.prm", 0},
                            {"KSW-32/CCM", 0x100C00, "swtxSAMPL.prm", 0},
                            {"KTK-1/CCM", 0x110C00, "tkiSAMPL.prm", 0},
                            {"KTK-2/CCM", 0x150C00, "tkiSAMPL.prm", 0},
                            {"KTK-H/CCM", 0xE00, nullptr, 0},
                            {nullptr, 0, nullptr, 0}};
// Codes within a table differ in bits that MakeNewCFGfile tests: 0x2A0 has 0x80, 0x1002008 has
// 0x2000.
const KindRow VCXX_Info[] = {{"KV4/E", 0x543825C, nullptr, 0},
                             {"KV4/E-PCI", 0x1002008, nullptr, 0},
                             {"KV4/D", 0x2A0, nullptr, 0},
                             {nullptr, 0, nullptr, 0}};
const KindRow VCX_KTL_Info[] = {{"KV4/PBX", 0x26000, nullptr, 0}, {nullptr, 0, nullptr, 0}};
// Both rows have the same code, so a code alone does not tell these kinds apart.
const KindRow VCXX_KTL_Info[] = {
    {"KV4/LS", 0x22008, nullptr, 0}, {"KV8/LS", 0x22008, nullptr, 0}, {nullptr, 0, nullptr, 0}};
const KindRow HD_Info[] = {{"KHD-2S", 0x82120058, "spantki.prm", 0},   {"KHD-24", 0x20158, nullptr, 0},
                           {"KHD-1S", 0x2120058, "spantki.prm", 0},    {"KHD-24/PCI", 0x22108, nullptr, 0},
                           {"KHD-1S/PCI", 0x122008, "spantki.prm", 0}, {"KHD-2S/PCI", 0x80122008, "spantki.prm", 0},
                           {"KHD-LS", 0x2520058, nullptr, 0},          {nullptr, 0, nullptr, 0}};
const KindRow PDLX_Info[] = {{"KPD-4", 0x400027, nullptr, 0}, {nullptr, 0, nullptr, 0}};
const KindRow RCGX_Info[] = {{"KVR-4", 0x27, nullptr, 0}, {nullptr, 0, nullptr, 0}};
const KindRow TTS_Info[] = {{"KTS-8", 0x800027, nullptr, 0}, {nullptr, 0, nullptr, 0}};
const KindRow SCCONF_Info[] = {{"KCF-24", 0x28158, nullptr, 0},
                               {"KST-24", 0x28258, nullptr, 0},
                               {"KST-24/PCI", 0x2A008, nullptr, 0},
                               {nullptr, 0, nullptr, 0}};
const KindRow ISDNCONF_Info[] = {
    {"KBR-8", 0x28358, nullptr, 0}, {"KBR-8/PCI", 0x2A108, nullptr, 0}, {nullptr, 0, nullptr, 0}};
const KindRow XLINK_Info[] = {{"KXL-1", 0x60008258, nullptr, 0}, {nullptr, 0, nullptr, 0}};

// Points into the tables above; nothing is copied or owned. Only the first ConfigTypes entries are
// in use.
const KindRow *BoardInfo[kMaxKinds];
int ConfigTypes = 0;
uint32_t BoardsSelected = 0;

// The bits must be cleared with the list: a bit left set would make SelectBoardType skip its
// table.
void ClearKindList() {
    for (auto &k : BoardInfo)
        k = nullptr;
    ConfigTypes = 0;
    BoardsSelected = 0;
}

// Several firmware patterns share a bit, so the check keeps a table from being listed twice: TK1
// and TK2 both pass 0x10, and only the first match adds the five CCM_Info rows.
void SelectBoardType(uint32_t bit, const KindRow *table) {
    if (BoardsSelected & bit)
        return;
    for (const KindRow *row = table; row->name; ++row) {
        if (ConfigTypes >= kMaxKinds)
            break;
        BoardInfo[ConfigTypes++] = row;
        if (bit == 0x100)
            std::printf("Adding board type: %s for ISDN configuration.\n", row->name);
    }
    BoardsSelected |= bit;
}
