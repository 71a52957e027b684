// The block statements of the parameter-file language: AREA, the IF
// blocks on features and board types with ELSE and ENDIF (31 levels, each a
// bit of the inactive mask), and CountryFeatureSet, which derives a
// parameter feature from the board's country.
#include <cstring>
#include <string>

#include "fp_config.h"
#include "fp_param.h"
#include "fp_product.h"
#include "fp_settings.h"

namespace {
// The levels in use are 1 to 31, so their bits are 1 to 31 of a 32-bit mask. One level more would
// shift by 32, which is undefined for uint32_t.
constexpr uint16_t kMaxIfLevels = 31;
constexpr uint32_t kPFlagNoVoice = 0x100000;
constexpr size_t kMaxPrefix = 40;

// The state of the open IF blocks. Bit n of ignore is set while level n is inactive, and bit n of
// in_else once level n has met its ELSE.
struct Blocks {
    uint16_t nesting = 0;
    uint32_t ignore = 0, in_else = 0;
    bool area_set = false;
};
Blocks blocks;

// The bit of the innermost open level: nesting 1 gives 0x2, nesting 3 gives 0x8. It follows
// nesting, so callers change nesting first when opening a block and last when closing one.
uint32_t level_bit() { return uint32_t(1) << blocks.nesting; }

// The name to test of a FEATURE or BOARDTYPE test, or null (reported).
const char *test_name() {
    const char *t = GetStringValueToken();
    // A line end is a token of its own in ParamTokList, so a missing name arrives here as "\n".
    if (!t || std::strcmp(t, "\n") == 0) {
        cfg_error_str(1, "Incomplete line", "expected feature name");
        return nullptr;
    }
    return t;
}

// Example: "TONES_US" is a global feature and the board has "TONES_UK". The test of "TONES_US"
// finds the global entry, then the board's "TONES_" entry, so only the board's list decides and
// the result is false.
bool feature_matches(const BoardRecord *b, const char *name) {
    NameListEntry *global = NL_FindName(GetGlobalParmFeatures(), name);
    if (global) {
        // A board's own feature of the same group ("TONES_") wins over the global one.
        const char *underscore = std::strchr(name, '_');
        if (!underscore || !NL_FindString(b->parm_features, name, static_cast<unsigned>(underscore - name + 1)))
            return true;
    }
    return NL_FindName(b->parm_features, name) != nullptr;
}

void trace_test(const char *what, const char *name, bool matched) {
    if (DebugEnabled(DBIT(15)))
        Logger("\n %s \"%s\" %smatched - inhibit = %lx, mask = %lX", what, name, matched ? "" : "not ",
               static_cast<unsigned long>(blocks.ignore), static_cast<unsigned long>(level_bit()));
}

int test_feature() {
    const char *name = test_name();
    if (!name)
        return 1;
    const bool matched = feature_matches(Packet.board, name);
    // A match clears the bit that do_if set, and a miss changes nothing. Several names tested at
    // one level therefore act as an OR, whatever their order.
    if (matched)
        blocks.ignore &= ~level_bit();
    trace_test("Feature", name, matched);
    return 0;
}

int test_boardtype() {
    const char *name = test_name();
    if (!name)
        return 1;
    const ProductInfo *p = ProductOf(Packet.board);
    const bool matched = p && p->type_name && stricmp(p->type_name, name) == 0;
    if (matched)
        blocks.ignore &= ~level_bit();
    trace_test("Board type", name, matched);
    return 0;
}

// Unlike InitParamBuffer, this leaves the IF levels alone, so an AREA inside an open block does
// not lose the nesting.
void start_new_packet() {
    // The packet collected so far goes out; the next one starts empty.
    SendParamBuffer(Packet.board);
    ParamRestartPacket();
}
}  // namespace

// One inactive outer level is enough: with level 1 inactive and level 2 matched the mask is 0x2,
// so parameters stay ignored.
bool ParamsIgnored() { return blocks.ignore != 0; }
void ResetParamBlocks() { blocks = Blocks{}; }

int do_area() {
    uint8_t area = 0;
    if (GetExtendedOption(kListArea, &area) != 0)
        return 1;
    if (DebugEnabled(DBIT(15)))
        Logger("\n AREA = %d", area);
    // In these two mechanisms a packet has a single area, so a second AREA sends the first one's
    // packet. This must come before ParamSetArea, because the send still needs the old area.
    if ((Packet.mechanism == kMechDownload || Packet.mechanism == kMechSpanBlock) && blocks.area_set)
        start_new_packet();
    ParamSetArea(area);
    if (DebugEnabled(DBIT(15)) && Packet.mechanism == kMechDownload)
        Logger(" set in parameter msg");
    blocks.area_set = true;
    if (area == kAreaVoice && PFlagIsSet(Packet.board, kPFlagNoVoice)) {
        // Zero makes SendParamBuffer return without sending. InitParamBuffer sets the field back
        // to 2 for the next file.
        Packet.product_check = 0;
        if (DebugEnabled(DBIT(15)))
            Logger("\n Disabling download of Voice parameters to this board");
    }
    return 0;
}

int do_if() {
    if (blocks.nesting >= kMaxIfLevels) {
        cfg_error(1, "Nesting of IF statements is too deep, maximum is 32");
        return 1;
    }
    ++blocks.nesting;
    // A block starts inactive and waits for a test to match.
    blocks.ignore |= level_bit();
    blocks.in_else &= ~level_bit();
    return 0;
}

int do_if_feature() {
    // Registered before the first test so that the comma rows of the grammar can run the same test
    // on the names that follow.
    RegisterListProcessor(test_feature, nullptr);
    return test_feature();
}

int do_if_boardtype() {
    RegisterListProcessor(test_boardtype, nullptr);
    return test_boardtype();
}

int do_open_paren() { return 0; }
// Nothing to combine, since each test can only clear the bit of the level.
int do_or() { return 0; }

int do_else() {
    const char *why = nullptr;
    if (blocks.nesting == 0)
        why = "No matching IF statement";
    else if (blocks.in_else & level_bit())
        why = "Expecting an ENDIF";
    if (why) {
        cfg_error_str(1, "Misplaced ELSE keyword", why);
        return 1;
    }
    // Flips this level only: a matched level 1 goes from 0 to 0x2, an unmatched one from 0x2 to 0.
    blocks.ignore ^= level_bit();
    blocks.in_else |= level_bit();
    return 0;
}

int do_end_if() {
    if (blocks.nesting == 0) {
        cfg_error(1, "Misplaced ENDIF keyword, no matching IF statement");
        return 1;
    }
    // Both bits are cleared before nesting drops, or the enclosing level would be switched on
    // instead.
    blocks.ignore &= ~level_bit();
    blocks.in_else &= ~level_bit();
    --blocks.nesting;
    return 0;
}

int do_country_feature_set() {
    const char *t = GetStringValueToken();
    if (!t || std::strcmp(t, "\n") == 0) {
        cfg_error_str(1, "Incomplete line", "expected feature prefix");
        return 1;
    }
    std::string prefix(t, strnlen(t, kMaxPrefix));
    if (prefix.back() != '_')
        prefix += '_';
    BoardRecord *b = Packet.board;
    // The DEFAULT entry does not count as an override: "TONES_DEFAULT" lets the country feature be
    // added, "TONES_UK" in either list prevents it.
    const std::string fallback = prefix + "DEFAULT";
    for (NameListEntry *list : {b->parm_features, GetGlobalParmFeatures()}) {
        for (NameListEntry *e = list; e; e = e->next) {
            if (strnicmp(e->name, prefix.c_str(), static_cast<unsigned>(prefix.size())) == 0 &&
                stricmp(e->name, fallback.c_str()) != 0) {
                if (DebugEnabled(DBIT(15)))
                    Logger("\n Skipping \"%s\" as a country feature prefix; overridden by %s", prefix.c_str(), e->name);
                return 0;
            }
        }
    }
    const char *country = GetCountryCode(b);
    if (!country || !country[0])
        return 0;
    const std::string name = prefix + country;
    if (DebugEnabled(DBIT(15)))
        Logger("\n Adding \"%s\" as a parameter file feature for board %x", name.c_str(), b->board_id);
    // The feature joins the board's own list, where later FEATURE tests find it ahead of a global
    // one of its group.
    return ExtendNameList(&b->parm_features, name.c_str(), 0x2) ? 0 : 1;
}
