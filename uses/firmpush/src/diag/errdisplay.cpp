// Details of a board's failure in the report: the boot loader's error with
// its values, a failed message to or from the boot loader or the firmware,
// and a violation of the port protocol. The texts are tables by code.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "fp_config.h"
#include "fp_display.h"
#include "fp_util.h"

namespace {
// Keyed by word 7 of the error block. The kTableEnd row closes the table and holds the wording for
// a number outside 0 to 5.
const TableEntry ModuleType[] = {
    {0, "Debuging info."}, {1, "Host config data"}, {2, "KINDLER config data"},         {3, "Control processor"},
    {4, "Xilinx data"},    {5, "DSP code/data"},    {kTableEnd, "KINDLER Ext. Module"},
};

// Keyed by word 1 of the error block. The numbers have gaps (1, 2, 4 and 28 among them), so a row
// is found by its code and not by its position. A new code whose words carry values also needs a
// branch in DisplayKindlerError, or only its text is printed.
const TableEntry KindlerErrorText[] = {
    {0, "No error"},
    {3, "Message unknown"},
    {5, "Bad start msg (not at end of module)"},
    {8, "DSP Internal code wrong memory type"},
    {9, "DSP Internal code bad address"},
    {10, "savednld < new address"},
    {11, "DRAM Address test failed"},
    {12, "DRAM Walking 1 bit test failed"},
    {13, "DRAM Walking 0 bit test failed"},
    {14, "DSP Static RAM Address test failed"},
    {15, "DSP Static RAM Walking 1 bit test failed"},
    {16, "DSP Static RAM Walking 0 bit test failed"},
    {17, "ZKM/TDBUS connection failed/missing"},
    {18, "Unknown DSP speed"},
    {19, "FWL file is missing required DSP code"},
    {20, "Unknown DSP error"},
    {21, "File is not a Kelvarin FWL"},
    {22, "Bad HEX download address (no RAM)"},
    {23, "Host attempted to download old FWL file"},
    {24, "FWL Record length was too long (> 255 bytes)"},
    {25, "Invalid HEX module record type"},
    {26, "Expected module header"},
    {27, "Invalid BOOT COMMAND setting:"},
    {29, "Xilinx failed to initialize"},
    {30, "Xilinx download failed"},
    {31, "Unknown module type"},
    {32, "Firmware does not support product ID"},
    {33, "KINDLER too old for FWL format version"},
    {34, "No execution start address set"},
    {35, "No modules downloaded"},
    {36, "Checksum error during download"},
    {37, "Selected firmware feature set not supported by hardware"},
    {40, "Daughterboard memory test failed"},
    {41, "Daughterboard walking ones test failed"},
    {42, "Daughterboard walking zeros test failed"},
    {43, "Daughterboard firmware did not start"},
    {44, "Unexpected response to comtest at DB start"},
    {45, "Base to DB windowed paging is not working"},
    {46, "Base to DB static paging is not working"},
    {48, "Invalid record type for module"},
    {49, "Maximum Products exceeded"},
    {50, "Maximum KEM id's exceeded"},
    {51, "Unknown product ID"},
    {52, "No memory left for allocation request"},
    {53, "Download buffer underflow"},
    {54, "First FPGA record didn't set segment"},
    {55, "One or more FPGA's not downloaded"},
    {56, "DSPDNLD version too old"},
    {57, "Timeout waiting for DSPDNLD response"},
    {64, "Parameter area redefinition"},
    {65, "No room left in parameter area"},
    {66, "Parameter area table is full"},
    {67, "Parameter area not defined"},
    {96, "Timeout waiting for DSP HTX clear"},
    {97, "Timeout waiting for DSP CVR ack"},
    {98, "SPROC Address test failed"},
    {99, "SPROC Static RAM Walking 1 bit test failed"},
    {100, "SPROC Static RAM Walking 0 bit test failed"},
    {112, "ASIC failed to initialize"},
    {113, "Failed to set ASIC parameter"},
    {114, "Invalid MODTYPE/CLOCKSRC combination"},
    {115, "Invalid ZKM terminator block"},
    {116, "Bad data for channel type"},
    {117, "Bad data for controller type"},
    {118, "Bad data for Tone Detection/Generator"},
    {119, "Bad data for hardware version"},
    {120, "Unexpected clock signals detected"},
    {255, "Fatal internal KINDLER error"},
    {kTableEnd, "Unknown KINDLER error"},
};
// 68 codes plus the end row. Adding or dropping a row stops the build until this count is changed
// with it.
static_assert(sizeof KindlerErrorText / sizeof KindlerErrorText[0] == 69);

// Second lookup for boot loader errors 112 and 113, keyed by word 2 of their block. Number 31 has
// no row. 5 and 32 share one text, as do 24 and 33, so the text alone does not tell which number
// arrived.
const TableEntry AsicErrorText[] = {
    {0, "Successful return"},
    {1, "SH library is busy processing another request"},
    {2, "Invalid SH index number"},
    {3, "SH library has not been initialized via sh_setloc()"},
    {4, "Clock fallback failed"},
    {5, "Number of SH out of range"},
    {6, "SH is not present"},
    {7, "Can not initialize SH hardware"},
    {8, "Invalid parameter id"},
    {9, "Invalid value for parameter id"},
    {10, "Invalid bus mode"},
    {11, "Invalid clock mode"},
    {12, "Invalid clock speed"},
    {13, "Invalid bus speed"},
    {14, "Clock speed not greater than bus speed in TDbus mode"},
    {15, "Invalid local timeslot parameter"},
    {16, "Invalid type"},
    {17, "External timeslot not supported at current clock rate"},
    {18, "Local timeslot already connected"},
    {19, "Local timeslot disconnected"},
    {20, "Not ZKM resource module"},
    {21, "No connection established in ZKM switching mode"},
    {22, "Clock source is not available or invalid"},
    {23, "Module already selected as the secondary clock source"},
    {24, "Module is currently not a primary or secondary clock source"},
    {25, "No clock fail interrupt pending"},
    {26, "Not operating in a ZKM configuration"},
    {27, "Not operating in TDbus or ZKM switching mode"},
    {28, "Not operating in TDbus mode"},
    {29, "Not secondary clock source"},
    {30, "SH hardware not supported by SH library"},
    {32, "Number of SH out of range"},
    {33, "Module is currently not a primary or secondary clock source"},
    {kTableEnd, "ASIC error"},
};

// The direction does more than label the line: 1, 3 and 5 each have a message table of their own,
// while 2, 4 and unlisted directions use RuntimeMsg.
const TableEntry MsgDirTable[] = {{1, "to KINDLER"},    {2, "to firmware"},  {3, "from KINDLER"},
                                  {4, "from firmware"}, {5, "from BRIBOOT"}, {kTableEnd, "Unknown message"}};
const TableEntry HostToKindler[] = {{0, "Download FWL data"},
                                    {1, "Start runtime firmware"},
                                    {2, "Download parameter data"},
                                    {kTableEnd, "Unknown message"}};
const TableEntry KindlerToHost[] = {{0, "Ack/Nak"}, {255, "Status message"}, {kTableEnd, "Unknown message"}};
const TableEntry BriBoot[] = {{0xA0, "Ping Ack/Nak"}, {kTableEnd, "Unknown message"}};
// Each key joins two words of the block, the message code in the high byte and word 3 in the low
// byte. Code 0x40 with word 3 equal to 0x20 gives 0x4020, "Read Feature List".
const TableEntry RuntimeMsg[] = {
    {0x1101, "Read Attached DaughterBoard"},
    {0x1102, "Unlink DB Firmware"},
    {0x1103, "DB Download complete"},
    {0x1104, "Link daughterboards"},
    {0x1106, "Daughterboard memory test"},
    {0x1107, "Daughterboard busy"},
    {0x1405, "Update Kx8D-A daughterboard parameters"},
    {0x1505, "Update Kx8D-B daughterboard parameters"},
    {0x1605, "Update Kx8D-C daughterboard parameters"},
    {0x1805, "Update Kx8D-E daughterboard parameters"},
    {0x4005, "Update Board Parameter"},
    {0x4020, "Read Feature List"},
    {kTableEnd, "Unknown message"},
};
// Keyed by word 4 of a failed message, which is read only when the message code is 17.
const TableEntry DbDownloadError[] = {{1, "checksum/memory error"}, {2, "Bad checksum"},   {3, "Illegal data"},
                                      {4, "Illegal record type"},   {0x100, "Illegal id"}, {0x200, "Illegal segment"},
                                      {kTableEnd, "Unknown error"}};
const TableEntry CcmViolation[] = {
    {1, "following write command"},        {2, "following read command"}, {3, "in read return message format"},
    {4, "in read return message framing"}, {5, "byte in wrong port"},     {6, "bad status reply"},
    {kTableEnd, "Unknown violation"}};

bool in(unsigned code, std::initializer_list<unsigned> codes) {
    for (unsigned c : codes)
        if (c == code)
            return true;
    return false;
}
}  // namespace

// Builds the code's values into detail first, then logs one entry of prefix, error text and
// detail. The block must hold at least eight words, since words 1 to 7 are read whatever the code
// is. What words 2 to 6 mean depends on the code, so each branch has its own format. A listed code
// without a branch, such as 3 or 36, leaves detail empty and prints its text alone.
void DisplayKindlerError(const char *prefix, const uint16_t *e) {
    const unsigned code = e[1];
    const unsigned W2 = e[2], W3 = e[3], W4 = e[4], W5 = e[5], W6 = e[6], mod = e[7];
    const char *mtype = GetTableEntry(ModuleType, static_cast<uint16_t>(mod));
    std::string detail;
    // The null result is what separates an unlisted code from a listed one; the text printed at
    // the end comes from a lookup of its own.
    const char *known = FindTableEntry(KindlerErrorText, static_cast<uint16_t>(code));
    if (!known) {
        // Nothing is known about the layout of an unlisted code, so the code and words 2 to 6 are
        // shown raw. The code has to be among them because the general text does not name it.
        detail = fmt("%04X %04X %04X %04X %04X %04X", e[1], W2, W3, W4, W5, W6);
    } else if (code == 10) {
        detail = fmt("- old addr: %04x new addr: %04x", W2, W3);
    } else if (in(code, {11, 12, 13, 40, 41, 42})) {
        detail = fmt("at off: %04X seg: %04X", W2, W3);
    } else if (in(code, {14, 15, 16})) {
        detail = fmt("on DSP #%X at addr: %04X", W2, W3);
    } else if (code == 19) {
        // The detail starts with a line break, so the values go below the error text and each new
        // line repeats the prefix to keep the indentation. The 32-bit environment mask arrives low
        // word first: W5 = 0x5678 and W6 = 0x1234 print as 0x12345678.
        detail = fmt("\n%sfail mask: %02X, DSP X: 0x%04X DSP Z: 0x%04X,\n%sZKM env mask 0x%04X%04X", prefix, W2, W3, W4,
                     prefix, W6, W5);
    } else if (code == 20) {
        detail = fmt("on DSP #%X, error code: %X, Test ID: %X", W2, W3, W4);
    } else if (code == 24) {
        detail = fmt("- %u bytes", W2);
    } else if (in(code, {25, 31, 33, 44, 48, 56})) {
        // These codes concern a module, so word 7 is shown both as a number and by its ModuleType
        // name, followed by the word in question.
        detail = fmt("%02X (%s) - %04X", mod, mtype, W2);
    } else if (code == 27) {
        // Word 2 selects the boot command field and word 3 is its setting. Fields 0 to 5 have
        // names for both, field 8 is a plain IRQ number, and any other field leaves the detail
        // empty.
        if (W2 < 6)
            detail = fmt("%s = %s", GetBootCommandFieldName(static_cast<uint16_t>(W2)),
                         GetBootCommandSettingName(static_cast<uint16_t>(W2), W3));
        else if (W2 == 8)
            detail = fmt("IRQ = %d", W3);
    } else if (code == 29 || code == 30) {
        detail = fmt("FPGA number = %X", W2);
    } else if (code == 32 || code == 51) {
        // A 32-bit product id with the low word first: W2 = 0x4092 and W3 = 0x0010 print as
        // 00104092.
        detail = fmt("%04X%04X", W3, W2);
    } else if (code == 35) {
        detail = fmt("to KEM %02X (%s)", mod, mtype);
    } else if (code == 49 || code == 50) {
        detail = fmt("- max support = 0x%04X", W2);
    } else if (code == 52) {
        detail = fmt("of KEM 0x%X for 0x%X bytes", W2, W3);
    } else if (code == 53) {
        detail = fmt("- size = 0x%04X", W2);
    } else if (code == 55) {
        detail = fmt("- FPGA number = 0x%04X", W2);
    } else if (code == 64 || code == 66) {
        // The address is printed as W4:W3, the later word first. With W2 = 3, W3 = 0x0100, W4 =
        // 0x8000 and W5 = 512 the line reads "new area 3,  address 8000:0100,  512 bytes".
        detail = fmt("\n%snew area %d,  address %04X:%04X,  %d bytes", prefix, W2, W4, W3, W5);
    } else if (code == 65) {
        // The cast makes the argument match %ld; without it an unsigned int would be passed where
        // a long is expected.
        detail = fmt("for area %d\n%ssize = %ld bytes (%d bytes free)", W2, prefix, static_cast<long>(W3), W4);
    } else if (code == 67) {
        detail = fmt("- area id %d", W2);
    } else if (code == 96) {
        detail = fmt("on DSP %04X", W2);
    } else if (code == 97) {
        detail = fmt("- Comm vect %04X", W3);
    } else if (code == 112) {
        // Word 2 is an error number of the ASIC library, so it is shown as a number and again as
        // its AsicErrorText wording on a line of its own.
        detail =
            fmt("(e.c. %d; l.n. %d)\n%s%s", W2, W3, prefix, GetTableEntry(AsicErrorText, static_cast<uint16_t>(W2)));
    } else if (code == 113) {
        // The words are printed out of order: the error text ends in "parameter", so word 3 and
        // then the value in word 4 complete that sentence, and the library's error number in word
        // 2 comes last.
        detail = fmt("%d to %d;  error %d\n%s%s", W3, W4, W2, prefix,
                     GetTableEntry(AsicErrorText, static_cast<uint16_t>(W2)));
    } else if (code == 120) {
        // Completes "Unexpected clock signals detected"; a value other than 1 or 2 only closes the
        // sentence with a full stop.
        detail = W2 == 1 ? "on pri. lines" : (W2 == 2 ? "on sec. lines" : ".");
    } else if (code == 255) {
        detail = fmt("%04X %04X %04X %04X %04X", W2, W3, W4, W5, W6);
    }
    // Logged ahead of the error itself, and only with debug bit 30 on.
    if (DebugEnabled(DBIT(30)))
        Logger("%sOriginating KEM: \"%s\"(%d)\n", prefix, mtype, mod);
    Logger("%s%s %s\n", prefix, GetTableEntry(KindlerErrorText, static_cast<uint16_t>(code)), detail.c_str());
}

// Names the failed message and its direction, and adds the download error for code 17. The block's
// words are 1 for the direction, 2 for the message code, 3 for the low byte of a runtime message
// and 4 for the download error.
void DisplayFirmwareMsgFailure(const uint16_t *e) {
    const unsigned dir = e[1], code = e[2];
    const char *name;
    if (dir == 1)
        name = GetTableEntry(HostToKindler, static_cast<uint16_t>(code));
    else if (dir == 3)
        name = GetTableEntry(KindlerToHost, static_cast<uint16_t>(code));
    else if (dir == 5)
        name = GetTableEntry(BriBoot, static_cast<uint16_t>(code));
    else
        name = GetTableEntry(RuntimeMsg, static_cast<uint16_t>(code * 256 + e[3]));
    // Repeats the choice of table and key made above, this time to learn whether a row exists. The
    // two selections must stay in step: a direction added to one only would show a wrong name or
    // lose a right one.
    const char *known =
        FindTableEntry(dir == 1 ? HostToKindler : (dir == 3 ? KindlerToHost : (dir == 5 ? BriBoot : RuntimeMsg)),
                       static_cast<uint16_t>(dir == 1 || dir == 3 || dir == 5 ? code : code * 256 + e[3]));
    if (!known)
        name = "Unknown message";
    const char *d = FindTableEntry(MsgDirTable, static_cast<uint16_t>(dir));
    Logger("\t\t   %s: \"%s\"\n", d ? d : "Unknown message", name);
    // 17 is 0x11, the high byte of the daughterboard messages 0x1101 to 0x1107 in RuntimeMsg.
    if (code == 17) {
        const char *err = FindTableEntry(DbDownloadError, e[4]);
        Logger("\t\t   ERROR: \"%s\"\n", err ? err : "Unknown error");
    }
}

// Word 1 gives the violation, and words 0 and 1 together decide which values follow it. An
// unlisted violation prints as an empty text, so the values after it still appear.
void DisplayCCMMsgFailure(const uint16_t *e) {
    const char *v = FindTableEntry(CcmViolation, e[1]);
    Logger("\t\t   %s", v ? v : "");
    // Tested before the violation number, so a block with 4 in word 0 never shows values, not even
    // for violation 5.
    if (e[0] == 4)
        Logger("\n");
    else if (e[1] == 5)
        Logger("; port: %02X; data = %02X\n", e[2] >> 4, e[3]);
    else
        Logger("; error code: %02X\n", e[2]);
}
