// After the questions of a cycle: the module types and the bus encoding
// derived from the answers, and the framed summary the operator confirms.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "fp_util.h"

#include "bp_dialogue.h"
#include "bp_writer.h"

// Completes the board records after the questions and has the operator confirm them.
// SetBoardRecordData fills in module types and encodings by board code, counts the TD-bus boards
// by encoding and stores the winner in TDBusEncoding. The records must be complete before the
// count, which looks only at module type 3, and before VerifyConfiguration, whose lines depend on
// the module type. VerifyConfiguration returns true on a yes, and false on a no or when the choice
// of boards is incomplete.
void SetBoardRecordData() {
    for (int i = 0; i < PhysBoards; ++i) {
        CfgBoard &b = Board[i];
        switch (b.code) {
        case 0x2A0:
            b.module_type = 5;
            b.encoding = 1;
            break;
        case 0x20158:
        case 0x22008:
        case 0x22108:
        case 0x26000:
        case 0x28158:
        case 0x28258:
        case 0x2A008:
        case 0x122008:
        case 0x2120058:
        case 0x2520058:
        case 0x80122008:
        case 0x82120058: b.module_type = 3; break;
        case 0x28358:
        case 0x2A108:
        case 0x1002008: break;
        case 0x543825C:
            // Agrees with GetBrdEncodingStr, which writes a standalone board of this code as
            // A-law.
            if (b.module_type == 5)
                b.encoding = 2;
            break;
        default:
            // Only what the operator was not asked; answers stand.
            if (!b.asked_module_type)
                b.module_type = 3;
            if (!b.asked_encoding)
                b.encoding = 1;
            break;
        }
    }
    int u, a;
    CountBusVotes(u, a);
    switch (GetBusType()) {
    case 1:
        // The tie rule depends on the bus kind: one against one gives 2 here but 1 for kinds 3 and
        // 5. Without votes, or for kind 2, TDBusEncoding keeps its earlier value.
        if (a && u <= a)
            TDBusEncoding = 2;
        if (u && a < u)
            TDBusEncoding = 1;
        break;
    case 3:
    case 5:
        if (u && a <= u)
            TDBusEncoding = 1;
        if (a && u < a)
            TDBusEncoding = 2;
        break;
    default: break;
    }
}

namespace {
// As wide as the pager's frame, so the rule fills exactly one line without being cut.
const std::string kRule = std::string(73, '-') + "\n";

std::string entry(const CfgBoard &b) {
    std::string s = (b.code & 0x8) ? fmt("%-17s ID %2X:", b.name, b.port_id) : fmt("%-17s #%2d:", b.name, b.number);
    // 0x192 is 0x100 + 0x80 + 0x10 + 0x2, and one of these bits is enough. An address of 0 counts
    // as not set.
    if ((b.code & 0x192) && b.address)
        s += fmt("  Address %lX", static_cast<unsigned long>(b.address));
    if (b.code & 0x801)
        s += fmt("  I/O port %X", b.port_id);
    if (InstallMode && !(b.code & 0x2000))
        s += fmt("  IRQ %d", static_cast<int>(b.irq));
    if ((b.code & 0x4) && b.module_type != 3 && b.module_type != 5)
        s += fmt("  Time Slot %d", static_cast<int>(b.base_slot));
    // The 22 blanks match the 17-wide name plus a five-character number such as " #12:", so the
    // second line starts below the details.
    if ((b.code & 0x8000) || b.clock_source)
        s += "\n" + std::string(22, ' ');
    if (b.module_type)
        s += fmt(
            "  Modtype: %s",
            GetTableEntry((b.code & 0x1000000) ? EVoiceModtype : ModtypeName, static_cast<uint16_t>(b.module_type)));
    if (b.clock_source)
        s += fmt("  Clock Source: %s", GetTableString(ClocksrcName, b.clock_source));
    return s + "\n";
}
}  // namespace

bool VerifyConfiguration() {
    clearscrn();
    // The banner goes straight to the terminal, so its four lines do not count towards the first
    // page.
    ResetPager();
    std::printf("                           +=====================+\n"
                "+--------------------------|  Board Information  |--------------------------+\n"
                "|                          +=====================+                          |\n"
                "|                                                                           |\n");
    // Where an interrupt is needed, HdwIrq, PgmIrq or a PCI board will do; NetIrq does not count.
    if (PhysBoards == 0 || (needHdwIrq && !HdwIrq && !PgmIrq && !ExistPci)) {
        if (PhysBoards == 0)
            PrintToScreenWithMore("Warning! You failed to select any boards!\n");
        else
            PrintToScreenWithMore("Warning! You failed to select a voiceboard. At least one\n"
                                  "voiceboard must be configured to establish an IRQ for the driver.\n\n");
        PrintToScreenWithMore("Hit RETURN to be returned to the configurator.\n");
        PrintToScreenWithMore("\nEntering 'Q' now will abort the configuration and installation\n");
        PrintToScreenWithMore("\n" + kRule);
        const int c = ReadKey();
        if (c == 'Q' || c == 'q')
            cfg_exit(1);
        return false;
    }
    for (int i = 0; i < PhysBoards; ++i) {
        PrintToScreenWithMore(entry(Board[i]));
        // Not cleared again in this function, so the note below can also follow a later summary.
        if (Board[i].code & 0x100000)
            ParmFilesShown = true;
    }
    PrintToScreenWithMore(kRule);
    if (ParmFilesShown)
        std::printf("\n  NOTE: \nIf the above information for Network board(s) is correct, you should\n"
                    "record the information and modify the appropriate .prm file(s).\n");
    // A blank line or any other answer asks again, while one starting with q ends the program
    // inside chkstr.
    for (;;) {
        const std::string a = chkstr("\n  Is this information correct (y/n)? ");
        if (!a.empty() && (a[0] == 'y' || a[0] == 'Y'))
            return true;
        if (!a.empty() && (a[0] == 'n' || a[0] == 'N'))
            return false;
    }
}
