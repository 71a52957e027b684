// The command line: kind letters, the one-letter arguments and the usage text.
#include <cstdio>
#include <cstring>
#include <utility>

#include "bp_dialogue.h"
#include "kvos.h"

void PrintUsage() {
    static const char *const lines[] = {
        "",
        "USAGE:    boardplan -c[dhcx] [-d{path}] [-i -m -b[1-7] -f[1-7] -e -p{path} -n]",
        "",
        "  PARAMETER      PURPOSE",
        "  -----------    --------------------------------------------------------",
        "  -c[dhcx]        Create records for one or more of these board types:",
        "     d            Corvelcards and 2/4 channel voice/fax boards",
        "      h            KHD high-density voice and span boards",
        "       c            KCF conferencing and KST station boards",
        "        x            KXL bus-link adapters",
        "",
        "  OPTION         PURPOSE ",
        "  -----------    --------------------------------------------------------",
        "  -i             Suppress the intro screen (for install scripts)",
        "  -e             Don't create records for boards based on FWLs in ",
        "                    the /usr/kelvarin/data directory. This option",
        "                    is automatically enabled if -c option is used.",
        "  -n             Create new file from scratch - does not create backup",
        ""};
    for (const char *l : lines)
        std::printf("%s\n", l);
}

namespace {
// Expects a letter already in upper case. False means the letter chooses no kinds; chkargs then
// passes over it without an error.
bool choose_letter(char c) {
    switch (c) {
    case 'C': SelectBoardType(0x40, SCCONF_Info); return true;
    case 'D': SelectBoardType(0x1, VCXX_Info); return true;
    case 'H': SelectBoardType(0x20, HD_Info); return true;
    case 'N': SelectBoardType(0x10, CCM_Info); return true;
    case 'P': SelectBoardType(0x4, PDLX_Info); return true;
    case 'T': SelectBoardType(0x8, TTS_Info); return true;
    case 'V': SelectBoardType(0x2, RCGX_Info); return true;
    case 'X': SelectBoardType(0x80, XLINK_Info); return true;
    case 'Y': SelectBoardType(0x100, ISDNCONF_Info); return true;
    default: return false;
    }
}
}  // namespace

// Returns 0 when at least one kind is on the list, and 1 for an unknown argument without a dash or
// an empty kind list. The -c text in argv may be reordered in place.
int chkargs(int argc, char **argv) {
    bool given = false, saw_d = false, saw_h = false;
    for (int i = 1; i < argc; ++i) {
        char *a = argv[i];
        if (a[0] == '-') {
            if (a[1] == 'C' || a[1] == 'c') {
                // The high-density kinds go before the voice kinds.
                char *rest = a + 2;
                char *h = std::strchr(rest, 'h');
                if (!h)
                    h = std::strchr(rest, 'H');
                if (h) {
                    // Kinds are selected in letter order, so the first d before the h trades
                    // places with it: -cdxh becomes -chxd. When no d precedes the h, nothing
                    // moves.
                    for (char *p = rest; p < h; ++p) {
                        if (*p == 'd' || *p == 'D') {
                            std::swap(*p, *h);
                            break;
                        }
                    }
                }
            }
            // For a lone dash, a + 2 would lie beyond the terminating null.
            if (a[1] == '\0')
                continue;
            for (char *p = a + 2; *p; ++p) {
                const char c = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
                if (choose_letter(c)) {
                    given = true;
                    // Set only for letters after a dash, so kinds found through the firmware files
                    // leave both flags false for the steps below.
                    saw_d |= c == 'D';
                    saw_h |= c == 'H';
                }
            }
            continue;
        }
        switch (a[0]) {
        case 'O': Comptb = true; break;
        case 'N': needBackupFile = false; break;
        case 'B':
            SelectBoardType(0x200, XLINK_Info);
            given = true;
            break;
        case 'I': InstallMode = true; break;
        // Chooses no kind but counts as a choice, which turns off the firmware scan; with no kind
        // from another argument the call then ends with 1.
        case 'E': given = true; break;
        case 'F':
            SelectBoardType(0x400, XLINK_Info);
            given = true;
            break;
        default: return 1;
        }
    }
    if (!given) {
        char data[512];
        // Without a path there is no scan; the list stays empty and the check below returns 1.
        if (kvrn_path("/usr/kelvarin/data", data, sizeof data))
            SelectBoardsFromFWLs(data);
    }
    if (ConfigTypes == 0)
        return 1;
    // Has to come before the compatibility step, where clearing saw_h makes D count as given
    // alone.
    if (InstallMode) {
        saw_h = false;
        if (saw_d)
            needHdwIrq = true;
    }
    // Either of the voice and high-density tables brings in the other. With both or neither seen,
    // nothing is added.
    if (Comptb) {
        if (saw_h && !saw_d)
            SelectBoardType(0x1, VCXX_Info);
        else if (saw_d && !saw_h)
            SelectBoardType(0x20, HD_Info);
    }
    return 0;
}
