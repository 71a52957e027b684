// Configuration values that a board may have of its own or take from the
// program-wide setting: missing-board handling, country, basic-rate layer-2
// access and network stations, ISDN protocol, the Halvex feature.
#include <cstring>

#include "fp_seams.h"
#include "fp_settings.h"

// Each setter writes to the board it is given, or to the program-wide store when the board is
// null. For the choices, the country and the stations, a flag bit on the board records that it has
// a setting of its own, and the matching getter looks there before it falls back to the
// program-wide value. The ISDN protocol and the feature lookup use no such bit: they go by whether
// a text or a list entry is present.
uint32_t GlobalCfgFlags = 0;

namespace {
char GlobalCountryCode[3];
char GlobalIsdnProtocol[9];
uint16_t BriNetworkStationMask = 0;

// Bits are only ever added here. The board's field is 16 bits wide, so a new flag for boards has
// to fit below 0x10000.
void add_flags(BoardRecord *board, uint32_t bits) {
    if (board)
        board->cfg_flags = static_cast<uint16_t>(board->cfg_flags | bits);
    else
        GlobalCfgFlags |= bits;
}

const char *empty_to_null(const char *t) { return (t && t[0]) ? t : nullptr; }

// A yes (1) or no (2) choice kept as a pair of flag bits, on the board or
// program-wide; anything else is refused with 1.
int set_choice(BoardRecord *board, int v, uint32_t yes, uint32_t no) {
    if (v != 1 && v != 2)
        return 1;
    add_flags(board, v == 1 ? yes : no);
    return 0;
}

// The choice the flags hold: 1, 2, or 0 for none.
int choice_in(uint32_t flags, uint32_t yes, uint32_t no) {
    // Yes is tested first, so it wins when both bits are set.
    if (flags & yes)
        return 1;
    if (flags & no)
        return 2;
    return 0;
}

// The board's own choice (0: none, or no board).
int board_choice(const BoardRecord *board, uint32_t yes, uint32_t no) {
    return board ? choice_in(board->cfg_flags, yes, no) : 0;
}
}  // namespace

int SetIgnoreMissingBoards(BoardRecord *board, int v) { return set_choice(board, v, kCfgIgnoreYes, kCfgIgnoreNo); }

int GetIgnoreMissingBoards(const BoardRecord *board) {
    if (const int own = board_choice(board, kCfgIgnoreYes, kCfgIgnoreNo))
        return own;
    return choice_in(GlobalCfgFlags, kCfgIgnoreYes, kCfgIgnoreNo);
}

// "NONE" stores an empty text but still sets the flag, so a board can refuse a country that is set
// program-wide. Any other text must have exactly two characters; otherwise -1 comes back before
// the text or the flag changes.
int SetCountryCode(BoardRecord *board, const char *text) {
    char *dest = board ? board->country : GlobalCountryCode;
    if (stricmp(text, "NONE") == 0 || stricmp(text, "<NONE>") == 0) {
        dest[0] = '\0';
    } else {
        if (std::strlen(text) != 2)
            return -1;
        // Three bytes take the two letters and their NUL.
        std::memcpy(dest, text, 3);
    }
    add_flags(board, kCfgCountry);
    return 0;
}

const char *GetCountryCode(const BoardRecord *board) {
    // A flagged board ends the search here even with an empty text, so its "NONE" gives null and
    // not the program-wide code.
    if (board && (board->cfg_flags & kCfgCountry))
        return empty_to_null(board->country);
    if (GlobalCfgFlags & kCfgCountry)
        return empty_to_null(GlobalCountryCode);
    return nullptr;
}

// Unlike GetCountryCode, a board without its own setting gives null here with no fallback, and a
// stored "NONE" is shown as that word.
const char *GetCountryCodeForDisplay(const BoardRecord *board) {
    if (board) {
        if (!(board->cfg_flags & kCfgCountry))
            return nullptr;
        return board->country[0] ? board->country : "NONE";
    }
    if (!(GlobalCfgFlags & kCfgCountry))
        return nullptr;
    return GlobalCountryCode[0] ? GlobalCountryCode : "NONE";
}

// Looks at the program-wide code only; an unset or "NONE" country counts as yes.
int InUSorJapan() {
    return GlobalCountryCode[0] == '\0' || stricmp(GlobalCountryCode, "US") == 0 ||
        stricmp(GlobalCountryCode, "JP") == 0;
}

void CopyCountrySetting(BoardRecord *board, const BoardRecord *from) {
    if (!board || !from)
        return;
    if (!(board->cfg_flags & kCfgCountry) && (from->cfg_flags & kCfgCountry))
        std::memcpy(board->country, from->country, sizeof board->country);
}

int SetBriLayer2Access(BoardRecord *board, int v) { return set_choice(board, v, kCfgL2Yes, kCfgL2No); }

// Program-wide, only a yes counts.
int GetBriLayer2Access(const BoardRecord *board) {
    if (const int own = board_choice(board, kCfgL2Yes, kCfgL2No))
        return own;
    return (GlobalCfgFlags & kCfgL2Yes) ? 1 : 0;
}

int SetBriNetworkStations(BoardRecord *board, int n) {
    uint16_t &mask = board ? board->bri_station_mask : BriNetworkStationMask;
    if (n == -1)
        mask = 0xFFFF;
    else if (n == 0)
        mask = 0;
    else if (n >= 1 && n <= 16)
        mask = static_cast<uint16_t>(mask | (1u << (n - 1)));
    else
        return 1;
    // Set for 0 as well, so a board with an empty mask keeps it and does not take the program-wide
    // one.
    if (board)
        add_flags(board, kCfgOwnStations);
    return 0;
}

uint16_t GetBriNetworkStations(const BoardRecord *board) {
    if (board && (board->cfg_flags & kCfgOwnStations))
        return board->bri_station_mask;
    return BriNetworkStationMask;
}

int IsHalvexEnabled(const BoardRecord *board) {
    NameListEntry *e = board ? NL_FindName(board->fwl_features, "Halvex") : nullptr;
    // The program-wide list is asked only when the board has no entry at all; a board entry
    // without NL_ON therefore switches the feature off for that board.
    if (!e)
        e = NL_FindName(GetGlobalFwlFeatures(), "Halvex");
    return (e && (e->flags & NL_ON)) ? 1 : 0;
}

int SetIsdnProtocol(BoardRecord *board, const char *text) {
    if (!text)
        return 0;
    char *dest = board ? board->isdn_protocol : GlobalIsdnProtocol;
    // Eight characters and the NUL fill the nine bytes of the program-wide text.
    if (std::strlen(text) > 8)
        return 1;
    std::strcpy(dest, text);
    return 0;
}

const char *GetGlobalIsdnProtocol() { return GlobalIsdnProtocol; }

// With a board, the first non-empty text wins: its own, then the second and the first protocol of
// its first base board, then the program-wide one. The search runs on the base board when there is
// one, and a product without flag 0x80000 gives null at once. "none" is compared only after the
// search, so a board's "none" hides the later texts.
const char *GetIsdnProtocol(const BoardRecord *board) {
    const char *r = nullptr;
    if (!board) {
        r = GlobalIsdnProtocol;
    } else {
        const BoardRecord *b = board->base_board ? board->base_board : board;
        if (!PFlagIsSet(b, 0x80000))
            return nullptr;
        if (b->isdn_protocol[0])
            r = b->isdn_protocol;
        else if (b->first_base_board && b->first_base_board->isdn_protocol2[0])
            r = b->first_base_board->isdn_protocol2;
        else if (b->first_base_board && b->first_base_board->isdn_protocol[0])
            r = b->first_base_board->isdn_protocol;
        else
            r = GlobalIsdnProtocol;
    }
    if (!r || !r[0] || stricmp(r, "none") == 0)
        return nullptr;
    return r;
}

void CfgData_ResetGlobalVariables() {
    GlobalCfgFlags = 0;
    GlobalIsdnProtocol[0] = '\0';
    GlobalCountryCode[0] = '\0';
    BriNetworkStationMask = 0;
}
