// The grammar of the board configuration file: 23 states over three layouts
// (sections, board lines, Micro Channel slot lines), with the special-token
// lists that switch ":" and "-" on and off. An empty token matches any token;
// the row of null token ends a state and may carry its error text.
#include "fp_config.h"

// Drives the parse by table: a token is matched against the rows of the current state, and the row
// gives an action and the next state. kPop returns to the state that entered the current one,
// which lets S3, S5, S6 and S10 serve several callers. With reuse_token as the action, the next
// state sees the same token again, so a line end met deep inside still reaches the state that acts
// on it. Parsing starts in S0 for board lines and sections, or in S7 for slot lines.
const char *const ConfigTokList[] = {"\n", ":", ",", "-", "#", ";", "/*", "*/", "[", "]", nullptr};
static const char *const NoColonTokList[] = {"\n", ",", "-", "#", ";", "/*", "*/", "[", "]", nullptr};
static const char *const NoDashTokList[] = {"\n", ":", ",", "#", ";", "/*", "*/", "[", "]", nullptr};
static const char *const NoColonOrDashTokList[] = {"\n", ",", "#", ";", "/*", "*/", "[", "]", nullptr};

namespace {
unsigned char ColonEnabled = 1;
unsigned char DashEnabled = 1;

// Picks the list that fits the two flags. With both marks special, C:\a-b.prm splits into C, :,
// \a, - and b.prm; with both off it stays one word.
void install_token_list() {
    if (ColonEnabled && DashEnabled)
        SetSpecialTokenList(ConfigTokList);
    else if (ColonEnabled)
        SetSpecialTokenList(NoDashTokList);
    else if (DashEnabled)
        SetSpecialTokenList(NoColonTokList);
    else
        SetSpecialTokenList(NoColonOrDashTokList);
}

const char kInvalidKeyword[] = "Invalid Keyword";
const char kNeedColon[] = "Initial keyword must be followed by a \":\"";

// One-line comments go to S5, which hands the line end back so that the interrupted state can
// still finish its line; S6 swallows the closing mark and resumes in mid-line. In states with an
// empty-token row these rows must stand above it, or a comment would be taken for a parameter.
#define COMMENT_ROWS                                                                                                   \
    {"#", 5, nullptr, nullptr}, {";", 5, nullptr, nullptr}, {"REM", 5, nullptr, nullptr}, { "/*", 6, nullptr, nullptr }

// SRB and CCM appear twice because the colon arrives as a token of its own while it is special,
// and as part of the word while it is not. The first form goes through S1 to check for the colon,
// the second goes straight to S2.
const ParseStateEntry S0[] = {
    {"[", 12, reuse_token, nullptr},
    {"SRB:", 2, do_srb, nullptr},
    {"SRB", 1, do_srb, nullptr},
    {"CCM:", 2, do_ccm, nullptr},
    {"CCM", 1, do_ccm, nullptr},
    {"ID", 9, do_initial_id, nullptr},
    {"Check_32K_Memory", 10, do_tdbus_hd, nullptr},
    {"Tessel/HD", 10, do_tdbus_hd, nullptr},
    {"QLXAddress", 10, do_tdbus_addr, nullptr},
    {"QLXInterrupt", 10, do_tdbus_irq, nullptr},
    {"TDbusClockMaster", 10, do_primary_master, nullptr},
    {"TDbusClockMasterID", 10, do_primary_master, nullptr},
    {"TDbusClockMasterSource", 10, do_clocksrc, nullptr},
    {"ISABusWidth", 10, do_isa_bus, nullptr},
    {"PrimaryMaster", 10, do_primary_master, nullptr},
    {"PrimaryMasterClockSource", 10, do_pmasterclksrc, nullptr},
    {"SecondaryMaster", 10, do_secondary_master, nullptr},
    {"SecondaryMasterClockSource", 10, do_smasterclksrc, nullptr},
    {"Netref1Provider", 10, do_netref1_provider, nullptr},
    {"Netref1ProviderSource", 10, do_netref1provider_source, nullptr},
    {"PCMEncoding", 10, do_encode, nullptr},
    {"Country", 10, do_country, nullptr},
    {"Features", 11, do_prm_feature, nullptr},
    {"DownloadOnly", 11, do_download_only, nullptr},
    {"SkipBoards", 11, do_skip_boards, nullptr},
    {"SortByFilePosition", 11, do_opt_sort, nullptr},
    {"ParameterFile", 11, do_parm, nullptr},
    {"KATAKANA", 11, do_fwl_feature, nullptr},
    {kResourceKeyword, 11, do_fwl_feature, nullptr},
    COMMENT_ROWS,
    {"\n", kStay, nullptr, nullptr},
    {nullptr, kStay, nullptr, kInvalidKeyword},
};

const ParseStateEntry S1[] = {
    {":", 2, nullptr, nullptr},
    {nullptr, 0, nullptr, kNeedColon},
};

// Seen twice for a board line: first to demand TYPE, then again when S3 pops with the line end,
// which runs do_end_of_line to complete the board. A line that ends before TYPE takes the same
// row.
const ParseStateEntry S2[] = {
    {"TYPE", 3, do_type, nullptr},
    {"\n", kFirst, do_end_of_line, nullptr},
    {nullptr, kPop, nullptr, "TYPE must be first field"},
};

// Fields of one board line. A comma here merely separates fields, so Features, which takes a comma
// list of its own, moves on to S11 and S10, where a comma means another list element.
const ParseStateEntry S3[] = {
    {"ADDR", kStay, do_addr, nullptr},
    {"IRQ", kStay, do_irq, nullptr},
    {"ID", kStay, do_id, nullptr},
    {"DNLD", kStay, do_dnld, nullptr},
    {"TSLOT", kStay, do_tslot, nullptr},
    {"PARM", kStay, do_parm, nullptr},
    {"NUMVB", kStay, do_numvb, nullptr},
    {"MODTYPE", kStay, do_modtype, nullptr},
    {"CLOCKSRC", kStay, do_clocksrc, nullptr},
    {"COUNTRY", kStay, do_country, nullptr},
    {"NUMTS", kStay, do_numts, nullptr},
    {"SIGTYPE", kStay, do_sigtype, nullptr},
    {"ENCODING", kStay, do_encode, nullptr},
    {"ISABUS", kStay, do_isa_bus, nullptr},
    {"Features", 11, do_prm_feature, nullptr},
    {"FEATMASK", kStay, do_featmask, nullptr},
    {"DEFMASK", kStay, do_defmask, nullptr},
    {"PASS", kStay, do_pass, nullptr},
    {"KATAKANA", kStay, do_fwl_feature, nullptr},
    {kResourceKeyword, kStay, do_fwl_feature, nullptr},
    {"EC_Resource", kStay, do_fwl_feature, nullptr},
    {"DUMP32K", kStay, do_fwl_feature, nullptr},
    {"ParameterFile", kStay, do_parm, nullptr},
    {"FrontEnd", kStay, do_frontend, nullptr},
    {"PORT", kStay, do_port, nullptr},
    {"DCHAN_BID", kStay, do_dchan_bid, nullptr},
    {"ISDN", kStay, do_isdn, nullptr},
    {"INTERFACE_ID", kStay, do_interface_id, nullptr},
    {"CONF", kStay, do_conf, nullptr},
    {"DBDNLD", kStay, do_dbdnld, nullptr},
    {"Download4ChanDb", kStay, do_autodbdnld, nullptr},
    {"PID", kStay, do_pid, nullptr},
    {"DBID", kStay, do_dbid, nullptr},
    {"NAME", kStay, do_name, nullptr},
    {"\\", 4, nullptr, nullptr},
    {"\n", kPop, reuse_token, nullptr},
    COMMENT_ROWS,
    {",", kStay, nullptr, nullptr},
    {nullptr, kStay, nullptr, kInvalidKeyword},
};

// Entered after a backslash. The line end is consumed rather than handed back, so S3 carries on
// with the next line as part of the same board.
const ParseStateEntry S4[] = {{"\n", kPop, nullptr, nullptr}, {nullptr, kStay, nullptr, nullptr}};
const ParseStateEntry S5[] = {{"\n", kPop, reuse_token, nullptr}, {nullptr, kStay, nullptr, nullptr}};
const ParseStateEntry S6[] = {{"*/", kPop, nullptr, nullptr}, {nullptr, kStay, nullptr, nullptr}};

const ParseStateEntry S7[] = {
    {"SLOT", 8, do_slot, nullptr},
    COMMENT_ROWS,
    {"\n", kStay, nullptr, nullptr},
    {nullptr, kStay, nullptr, kInvalidKeyword},
};

// The colon leads directly to S3, without the TYPE check of S2. When S3 pops, its line end is
// matched here and leads back to S7 for the next slot.
const ParseStateEntry S8[] = {
    {":", 3, nullptr, nullptr},
    {"\n", kPop, nullptr, nullptr},
    {nullptr, 7, nullptr, kNeedColon},
};

const ParseStateEntry S9[] = {
    {":", 3, nullptr, nullptr},
    {"\n", kFirst, do_end_of_id_line, nullptr},
    {nullptr, 0, nullptr, kNeedColon},
};

// Values after the first. The comma and dash actions rely on the functions a keyword handler gave
// to RegisterListProcessor, so a handler that accepts lists must register before it returns.
const ParseStateEntry S10[] = {
    COMMENT_ROWS,
    {",", kStay, process_list_element, nullptr},
    {"-", kStay, process_list_range, nullptr},
    {"\n", kPop, reuse_token, nullptr},
    {nullptr, kStay, nullptr, "Too many arguments"},
};

const ParseStateEntry S11[] = {
    {"\n", kPop, reuse_token, nullptr},
    {"", 10, reuse_token, nullptr},
    {nullptr, kStay, nullptr, nullptr},
};

// Handles section headers and also the lines of sections that are not ours. After an unknown
// header such as [Other], S14 skips to the closing bracket and returns here, where each following
// line is dropped through S5 until another opening bracket appears.
const ParseStateEntry S12[] = {
    {"[", 13, nullptr, nullptr},
    {"\n", kClearStack, nullptr, nullptr},
    {"", 5, nullptr, nullptr},
    {nullptr, kStay, nullptr, nullptr},
};

const ParseStateEntry S13[] = {
    {"Firmpush", 15, nullptr, nullptr},
    {"\n", 21, nullptr, nullptr},
    {"", 14, reuse_token, nullptr},
    {nullptr, kStay, nullptr, nullptr},
};

const ParseStateEntry S14[] = {
    {"]", 12, nullptr, nullptr},
    {"\n", 21, nullptr, nullptr},
    {"", kStay, nullptr, nullptr},
    {nullptr, kStay, nullptr, nullptr},
};

// For [Firmpush - All Boards] the dash is skipped, All runs do_FirmpushGlobal, S16 accepts Boards
// and the bracket, and S17 reads the parameters. For a single board the path is S18 or directly
// S19, then S20. An unknown type goes to S14, so its header is skipped like a foreign one.
const ParseStateEntry S15[] = {
    {"-", kStay, nullptr, nullptr},
    {"All", 16, do_FirmpushGlobal, nullptr},
    {"Board", 18, nullptr, nullptr},
    {"Address", 19, do_initial_addr, nullptr},
    {"ID", 19, do_initial_id, nullptr},
    {"Port", 19, do_initial_port, nullptr},
    {"PCI", 22, do_initial_pci, nullptr},
    {"\n", 21, nullptr, nullptr},
    {nullptr, 14, nullptr, "Unknown FIRMPUSH section type"},
};

const ParseStateEntry S16[] = {
    {"]", 17, nullptr, nullptr},
    {"Boards", kStay, nullptr, nullptr},
    {"\n", 21, nullptr, nullptr},
    {nullptr, kStay, nullptr, "Expected closing bracket"},
};

// The empty token sends every remaining word to the keyword table, so table keywords need no row
// here. An opening bracket is handed back to the starting state to begin the next section.
const ParseStateEntry S17[] = {
    {"[", kFirst, reuse_token, nullptr},         COMMENT_ROWS,
    {"\n", kStay, end_list_processing, nullptr}, {"", 10, do_process_config_param, nullptr},
    {nullptr, kStay, nullptr, nullptr},
};

const ParseStateEntry S18[] = {
    {"Address", 19, do_initial_addr, nullptr},
    {"ID", 19, do_initial_id, nullptr},
    {"Port", 19, do_initial_port, nullptr},
    {"\n", 21, nullptr, nullptr},
    {nullptr, kStay, nullptr, "Unrecognized board identifier"},
};

const ParseStateEntry S19[] = {
    {"]", 20, nullptr, nullptr},
    {"\n", 21, nullptr, nullptr},
    {nullptr, kStay, nullptr, "Expected closing bracket"},
};

const ParseStateEntry S20[] = {
    {"[", kFirst, reuse_token, nullptr}, COMMENT_ROWS,
    {"\n", kStay, nullptr, nullptr},     {"", 10, do_process_config_param, nullptr},
    {nullptr, kStay, nullptr, nullptr},
};

const ParseStateEntry S21[] = {{nullptr, kFirst, nullptr, "Unmatched bracket"}};

const ParseStateEntry S22[] = {
    {"Board", kStay, nullptr, nullptr},
    {"ID", 19, do_pci_board_id, nullptr},
    {"\n", 21, nullptr, nullptr},
    {nullptr, kStay, nullptr, "Unrecognized board identifier"},
};
#undef COMMENT_ROWS
}  // namespace

// The position in this array is the state number used in the rows, so a new state belongs at the
// end.
const ParseState ConfigStateList[] = {S0,  S1,  S2,  S3,  S4,  S5,  S6,  S7,  S8,  S9,  S10, S11,
                                      S12, S13, S14, S15, S16, S17, S18, S19, S20, S21, S22};
// Checks the count but not the order; two swapped states would still compile.
static_assert(sizeof ConfigStateList / sizeof ConfigStateList[0] == 23);

// Returns the earlier setting so that a caller can restore it after reading a word.
int RecognizeColon(int on) {
    const int was = ColonEnabled;
    ColonEnabled = on ? 1 : 0;
    install_token_list();
    return was;
}

int RecognizeDash(int on) {
    const int was = DashEnabled;
    DashEnabled = on ? 1 : 0;
    install_token_list();
    return was;
}
