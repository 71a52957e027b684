// Command-line checks and the banner and usage texts.
#include "lc_args.h"

#include <cstdlib>
#include <cstring>

namespace {

// Checks the command line, fills the line state from it and prints the banner and usage. The board
// type is settled first, because it fixes the highest channel that the channel number is then
// checked against. Fields are written as the checks go on, so after a false result the state may
// be partly filled. In one_of the test for an empty argument matters, since strchr would also find
// the terminator.
bool one_of(const char *arg, const char *letters) {
    return arg[0] != '\0' && arg[1] == '\0' && std::strchr(letters, arg[0]) != nullptr;
}

// Leading decimal digits; text without them reads as 0.
int leading_number(const char *arg) {
    long v = 0;
    for (const char *p = arg; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Capping on each digit keeps a long digit string from overflowing v.
        if (v > 100000)
            return 100000;
    }
    return static_cast<int>(v);
}

const char *const kUsage[] = {
    "USAGE:  linecheck <board> <channel> <boardtype> <type>\n",
    "\n",
    "    board =====> board #1 - #4\n",
    "    channel ===> 1-23 for T1\n",
    "            ===> 1-30 for E1\n",
    "            ===> 1-2  for BRI\n",
    "    boardtype => 't' = T1\n",
    "              => 'e' = E1\n",
    "              => 'b'  = BRI\n",
    "              => 'b2' = BRI/QVX\n",
    "    type ======> 'p' = ZKM\n",
    "                 's' = TDBUS\n",
    "    voice =====> 'v' = voice supported (span cards)\n",
    "                       default: no voice support (tki cards)\n",
};

}  // namespace

void kelvarin_header(FILE *out) {
    std::fputs("\nKelvarin ISDN Diagnostic Utility\n", out);
    std::fputs("Copyright (c) Kelvarin Corporation. All rights reserved.\n\n", out);
}

void lc_print_usage(FILE *out) {
    kelvarin_header(out);
    for (const char *line : kUsage)
        std::fputs(line, out);
}

bool lc_parse_args(int argc, char **argv, LineState &s) {
    if (argc < 5)
        return false;
    // The board type is looked at in a copy: "b2" is cut to its letter.
    char bt[3] = {};
    // At most two characters go into three zeroed bytes, so the copy stays terminated.
    std::strncpy(bt, argv[3], 2);
    if (std::strcmp(argv[3], "b2") == 0 || std::strcmp(argv[3], "B2") == 0) {
        s.skip_dchan_cfg_flag = 1;
        bt[1] = '\0';
    } else if (std::strlen(argv[3]) > 1) {
        return false;
    }
    if (!one_of(bt, "TtEeBb") || !one_of(argv[4], "PpSs"))
        return false;
    switch (bt[0]) {
    case 'T':
    case 't': s.maxtki = 23, s.bdtype = "tkiB", s.bdtype_id = 1; break;
    case 'E':
    case 'e': s.maxtki = 30, s.bdtype = "tkiB", s.bdtype_id = 1; break;
    default: s.maxtki = 2, s.bdtype = "briS", s.bdtype_id = 0, s.bri_flag = 1; break;
    }
    s.maxvox = s.maxtki;
    s.bustype = argv[4][0];
    // Only the first letter of the optional fifth argument counts; other text leaves tki_flag
    // unchanged.
    if (argc > 5 && (argv[5][0] == 'v' || argv[5][0] == 'V'))
        s.tki_flag = 0;
    s.brd = leading_number(argv[1]);
    s.chan = leading_number(argv[2]);
    // Channel 24 is refused on T1, where maxtki is 23, but passes on E1 with 30. Text without
    // leading digits reads as 0 and fails here too.
    if (s.chan < 1 || s.chan > s.maxtki || s.brd < 1)
        return false;
    // A dash anywhere refuses the argument: a channel of "1-3" reads as 1 and passes the range
    // check, but is caught here.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '/' || std::strchr(argv[i], '-') != nullptr)
            return false;
    return true;
}
