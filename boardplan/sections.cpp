// The lines of the new configuration: the bus kind of the boards, the
// global section and one section per board, each line by its own builder.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "fp_util.h"

#include "bp_writer.h"

namespace {
// Turns the board records into configuration text: BuildSections writes the global section, works
// out the bus kind once and appends the section of each board that has settings. Bus kind 1 means
// none, 2 ZKM, 3 TD bus and 5 a standalone board mixed with others, and it decides which lines are
// written. A builder returns an empty string for a line that is not wanted, and the add helpers
// drop it. SetBoardRecordData has to settle TDBusEncoding beforehand, because board sections leave
// out an encoding equal to it.
unsigned long ul(uint32_t v) { return v; }

// Matches whole codes, not bits. Codes 0x2A0 and 0x543825C are in neither this list nor td_code,
// because GetBusType and GetBrdBusTypeStr treat them separately.
bool zkm_code(uint32_t c) {
    switch (c) {
    case 0x27:
    case 0xE00:
    case 0x100C00:
    case 0x110C00:
    case 0x150C00:
    case 0x198C00:
    case 0x200027:
    case 0x400027:
    case 0x800027: return true;
    default: return false;
    }
}
bool td_code(uint32_t c) {
    switch (c) {
    case 0x20158:
    case 0x22008:
    case 0x22108:
    case 0x26000:
    case 0x28158:
    case 0x28258:
    case 0x28358:
    case 0x2A008:
    case 0x2A108:
    case 0x122008:
    case 0x1002008:
    case 0x2120058:
    case 0x2520058:
    case 0x60008258:
    case 0x80122008:
    case 0x82120058: return true;
    default: return false;
    }
}
bool any_board(uint32_t bit) {
    for (int i = 0; i < PhysBoards; ++i)
        if (Board[i].code & bit)
            return true;
    return false;
}

// A single board speaks for itself; with several, only the boards of module type 3 have a vote.
std::string GetEncodingStr() {
    if (PhysBoards == 1)
        return Board[0].encoding == 1 ? "PCMEncoding=ULAW" : Board[0].encoding == 2 ? "PCMEncoding=ALAW" : "";
    int u, a;
    CountBusVotes(u, a);
    switch (GetBusType()) {
    case 3:
    case 5:
        // A tie goes to U-law: two against two gives ULAW, one against two gives ALAW. Without
        // votes there is no line.
        if (u && a <= u)
            return "PCMEncoding=ULAW";
        if (a && u < a)
            return "PCMEncoding=ALAW";
        return "";
    case 1: return a ? "PCMEncoding=ALAW" : u ? "PCMEncoding=ULAW" : "";
    default: return "";
    }
}

// Used for bus kind 5 only, where the global section says TDBus and the boards differ, so each one
// states its own bus.
std::string GetBrdBusTypeStr(const CfgBoard &b) {
    const uint32_t m = b.module_type;
    if (zkm_code(b.code))
        return "BusType=ZKM";
    switch (b.code) {
    case 0x2A0: return "BusType=None";
    case 0x20158:
    case 0x22008:
    case 0x22108:
    case 0x26000:
    case 0x28158:
    case 0x122008:
    case 0x1002008:
    case 0x2120058:
    case 0x2520058:
    case 0x80122008:
    case 0x82120058:
        // Module types 1, 2 and 4 put a board on the ZKM bus, although these codes otherwise count
        // as TD-bus boards.
        if (m == 1 || m == 2 || m == 4)
            return "BusType=ZKM";
        return SelectedBustype == 2 ? "" : "BusType=TDBus";
    case 0x28258:
    case 0x2A008:
        if (m == 0 || m == 1 || m == 5)
            return "BusType=None";
        return SelectedBustype == 2 ? "" : "BusType=TDBus";
    // This code can be any of the three kinds, so the module type alone decides: 0 or 5 gives
    // none, 3 the TD bus and the rest ZKM.
    case 0x543825C:
        if (m == 0 || m == 5)
            return "BusType=None";
        if (m == 3)
            return SelectedBustype == 2 ? "" : "BusType=TDBus";
        return "BusType=ZKM";
    default:
        // The downloader knows no such bus word: a comment keeps the note
        // without making the whole file unreadable.
        return fmt("# BusType=Unknown for %s", b.name);
    }
}

// Writes an encoding only where it differs from the bus-wide one. With TDBusEncoding at 1, a board
// of encoding 1 gets no line and one of encoding 2 gets PCMEncoding=ALAW; with TDBusEncoding at 0
// both are written.
std::string GetBrdEncodingStr(const CfgBoard &b) {
    // A standalone board of this code is taken as A-law without a look at its stored encoding.
    if (b.code == 0x543825C && b.module_type == 5)
        return TDBusEncoding == 2 ? "" : "PCMEncoding=ALAW";
    if (b.encoding == 1)
        return TDBusEncoding == 1 ? "" : "PCMEncoding=ULAW";
    if (b.encoding == 2)
        return TDBusEncoding == 2 ? "" : "PCMEncoding=ALAW";
    return "";
}

std::string board_section(const CfgBoard &b, int bus) {
    // Both arrays are indexed by the codes of the value lists, so their order is fixed. Slot 3 is
    // blank because TDBUS is no ZKM module type, and the range tests below keep other codes from
    // reading past the end.
    static const char *const kModule[] = {"", "RESOURCE", "NETWORK", "", "ZKM_NET_DROP", "STANDALONE"};
    static const char *const kClock[] = {"", "NONE", "INDEPENDENT", "LOOP", "EXPANSION"};
    std::string lines;
    auto add = [&](const std::string &l) {
        if (!l.empty())
            lines += l + "\n";
    };
    if (bus == 5)
        add(GetBrdBusTypeStr(b));
    if ((b.code & 0x4000000) && b.bus_slots)
        add(fmt("TotalBusTimeSlots=%d", static_cast<int>(b.bus_slots)));
    if (bus == 1 || bus == 3 || bus == 5)
        add(GetBrdEncodingStr(b));
    if ((b.code & 0x200000) && b.front_end == 1)
        add("FrontEnd=ANALOG");
    if ((b.code & 0x4000) && b.pbx_type >= 1 && b.pbx_type <= 9)
        add(std::string("PBXswitch=") + PbxFirmwareName[b.pbx_type - 1]);
    if (b.parm_file)
        add(fmt("ParameterFile=%s", b.parm_file));
    if (bus == 2 && b.module_type < 6 && kModule[b.module_type][0])
        add(std::string("ZKMModuleType=") + kModule[b.module_type]);
    if (b.clock_source >= 1 && b.clock_source <= 4)
        add(std::string("ClockSource=") + kClock[b.clock_source]);
    // Module types 3 and 5, TDBUS and STANDALONE, get no base time slot; type 0 still passes.
    if ((b.code & 0x4) && (b.module_type <= 2 || b.module_type == 4))
        add(fmt("ZKMBaseTimeSlot=%d", static_cast<int>(b.base_slot)));
    // The header is added last, so a board with nothing to set leaves no empty section behind.
    if (lines.empty())
        return "";
    return "\n" + GetBrdSectionStr(b) + " /* " + b.name + " */\n" + lines;
}
}  // namespace

// Counts of the TD-bus (module type 3) boards by encoding.
void CountBusVotes(int &u, int &a) {
    u = a = 0;
    for (int i = 0; i < PhysBoards; ++i)
        if (Board[i].module_type == 3) {
            // Each comparison adds 1 or 0, so a board with neither encoding counts for neither
            // side.
            u += Board[i].encoding == 1;
            a += Board[i].encoding == 2;
        }
}

// The kinds present are collected over all boards first and ranked afterwards. Code 0x2A0 by
// itself gives 1, together with 0x27 it gives 5, and 0x27 with 0x22008 gives 2, as ZKM outranks
// the TD bus.
int GetBusType() {
    bool zkm = false, alone = false, td = false;
    for (int i = 0; i < PhysBoards; ++i) {
        const CfgBoard &b = Board[i];
        if (b.code == 0x543825C) {
            zkm |= b.module_type == 1 || b.module_type == 2 || b.module_type == 4;
            td |= b.module_type == 3;
            alone |= b.module_type == 5;
        } else {
            zkm |= zkm_code(b.code);
            td |= td_code(b.code);
            alone |= b.code == 0x2A0;
        }
    }
    if (alone && (zkm || td))
        return 5;
    if (zkm)
        return 2;
    if (td)
        return 3;
    return 1;
}

// port_id may hold a board ID, an I/O port or a PCI ID, and the code bits tell which label fits.
// The kNone test must come first, or the marker itself would be printed as a number.
std::string GetBrdSectionStr(const CfgBoard &b) {
    if (b.port_id == kNone)
        return fmt("[Firmpush - Address %5lX]", ul(b.address));
    if (b.code & 0x10)
        return fmt("[Firmpush - ID %X]", b.port_id);
    // Corvel cards and control-module boards are found by their I/O port.
    if (b.code & 0x802)
        return fmt("[Firmpush - Port %X]", b.port_id);
    return fmt("[Firmpush - PCI ID %X]", b.port_id);
}

std::string BuildSections() {
    std::string out = "\n[Firmpush - All Boards]\nLogFile=firmpush.log\n";
    auto add = [&](const std::string &l) {
        if (!l.empty())
            out += l + "\n";
    };
    if (any_board(0x10)) {
        // One memory address serves all boards with bit 0x10, so it comes from the shared PgmAddr
        // and not from a record.
        add(fmt("QLXAddress = %5lX", ul(PgmAddr)));
        bool tessel = false;
        for (int i = 0; i < PhysBoards; ++i) {
            const uint32_t c = Board[i].code;
            // One board outside the exceptions is enough for YES: 0x20158 alone gives YES, 0x28258
            // alone gives NO.
            if ((c & 0x10) && !(c & 0x1000000) && c != 0x28258 && c != 0x2A008 && c != 0x60008258)
                tessel = true;
        }
        add(tessel ? "Tessel/HD=YES" : "Tessel/HD=NO");
    }
    if (any_board(0x2)) {
        std::string ports, addrs;
        for (int i = 0; i < PhysBoards; ++i) {
            if (!(Board[i].code & 0x1))
                continue;
            ports += ports.empty() ? fmt("CorvelCardPorts = %X", Board[i].port_id) : fmt(", %X", Board[i].port_id);
            // Each card lists its port, but an address goes in once: cards at ports 340 and 344
            // that share D0000 give two ports and one address. The test is a text search, which
            // relies on the fixed width of five.
            const std::string a = fmt("%5lX", ul(Board[i].address));
            if (addrs.empty())
                addrs = "CorvelCardAddress = " + a;
            else if (addrs.find(a) == std::string::npos)
                addrs += ", " + a;
        }
        add(ports);
        add(addrs);
    }
    if (any_board(0x80)) {
        std::string l = std::string(kDVoiceAddressKeyword) + " = ";
        bool first = true;
        for (int i = 0; i < PhysBoards; ++i)
            if (Board[i].code & 0x80) {
                // Repeated addresses are kept here, one for each board, unlike in the Corvel list
                // above.
                l += (first ? "" : ", ") + fmt("%5lX", ul(Board[i].address));
                first = false;
            }
        add(l);
    }
    if (XlinkClockMode) {
        static const char *const kMode[] = {"", "Master", "Slave", "Fallback_Master"};
        static const char *const kRef[] = {"", "Internal", "TDBus", "XLinkBus_Clock", "External_Clock"};
        // Keeps the array index in range; kMode follows the codes of XLINKClkModetype, where 2 is
        // the slave.
        if (XlinkClockMode <= 3) {
            add(std::string("XlinkClockMode = ") + kMode[XlinkClockMode]);
            // Only modes 1 and 3, master and fallback master, write a reference; a slave gets
            // none.
            if ((XlinkClockMode == 1 || XlinkClockMode == 3) && XlinkClockRef >= 1 && XlinkClockRef <= 4)
                add(std::string("XlinkClockReference = ") + kRef[XlinkClockRef]);
        }
    }
    if (any_board(0x800)) {
        std::string l;
        for (int i = 0; i < PhysBoards; ++i)
            if (Board[i].code & 0x800)
                l += l.empty() ? fmt("CCMPorts = %X", Board[i].port_id) : fmt(", %X", Board[i].port_id);
        add(l);
    }
    const int bus = GetBusType();
    // Kind 2 matches neither branch, and its boards carry ZKMModuleType lines in their own
    // sections instead. Kind 5 gets the TD-bus lines here, and each board then adds its own
    // BusType.
    if (bus == 1) {
        add("BusType=None");
        add(GetEncodingStr());
    } else if (bus == 3 || bus == 5) {
        add("BusType=TDBus");
        add("TDBusClockMaster=AUTOMATIC");
        add("TDBusClockMasterSource=AUTOMATIC");
        add(GetEncodingStr());
    }
    for (int i = 0; i < PhysBoards; ++i)
        out += board_section(Board[i], bus);
    return out;
}
