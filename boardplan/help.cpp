// The included-models texts and the help screens of the board kinds.
#include "bp_tables.h"

#include <cstdio>

// Maps a board kind's numeric code to text through two constant tables, each searched from the top
// until its end row. IncludedModels answers from BNrec and gives nullptr for a code it lacks,
// while HelpFor answers from HelpMsg and makes up a text instead, so its result is never null. The
// tables are independent: a code may have a row in one and none in the other.
const ModelsRow BNrec[] = {{0x200027, "KVR-4/A, KVR-4/B"},
                           {0x27, "KVR-4/A, KVR-4/B"},
                           {0x800027, "KTS-8, KTS-4"},
                           {0x2A0, "KV4/D, KV2/D"},
                           {0x543825C, "KV4/E, KV2/E"},
                           {0x1002008, "KV4/E-PCI"},
                           {0x26000, "KV4/PBX, KV2/PBX"},
                           {0x20158, "KHD-24, KHD-48"},
                           {0x22108, "KHD-24/PCI"},
                           {0x2120058, "KHD-1S/T1, KHD-1S/E1"},
                           {0x2100058, "KHD-1S/T1"},
                           {0x22108, "KHD-48/PCI"},
                           {0x122008, "KHD-1S/PCI"},
                           {0x80122008, "KHD-2S/PCI"},
                           {0x2520058, "KHD-LS"},
                           {0x82120058, "KHD-2S/T1, KHD-2S/E1"},
                           {0x82120058, "KHD-2S"},
                           {0x28258, "KST-24, KST-12"},
                           {0x2A008, "KST-24/PCI"},
                           {0x28358, "KBR-8, KBR-4"},
                           {0x2A108, "KBR-8/PCI"},
                           {0x28158, "KCF-24"},
                           {0, nullptr}};

// The whole code must match, not single bits, and the first matching row wins: 0x2A0 gives "KV4/D,
// KV2/D". Codes such as 0x198C00 have no row, so callers must be ready for nullptr. Code 0 marks
// the end of the table and so can't be looked up.
const char *IncludedModels(uint32_t code) {
    for (const ModelsRow *r = BNrec; r->code; ++r)
        if (r->code == code)
            return r->text;
    return nullptr;
}

namespace {
// Each help text is a list of lines closed by nullptr. The list carries no count, so a new text
// needs that last entry too.
const char *const kHelpDVoice[] = {"  Set the board's address with switch SW1: one position per 8K",
                                   "  step from A0000.", "", nullptr};
const char *const kHelpCorvel[] = {"  Corvel cards: set the I/O port with jumpers J1-J4 and the memory",
                                   "  address with switch SW2.", "", nullptr};
const char *const kHelpEVoice[] = {"  Set the board locator ID with the rotary switch; all locator boards",
                                   "  share one memory address.", "", nullptr};
const char *const kHelpHd[] = {"  High-density boards: set the board ID with the rotary switch.", "", nullptr};
const char *const kHelpHd2[] = {"  Dual-span boards: set the board ID with the rotary switch; both",
                                "  spans are on the TD bus.", "", nullptr};
const char *const kHelpStation[] = {"  Station board on the control module: set the I/O port with SW1.", "", nullptr};
const char *const kHelpSwitch[] = {"  Switching board: set the I/O port with SW1.", "", nullptr};
const char *const kHelpOldTrunk[] = {"  Older trunk board: set the I/O port with jumpers J5-J8.", "", nullptr};
const char *const kHelpTrunk1[] = {"  Trunk board: set the I/O port with SW1; the parameter file sets",
                                   "  the span protocol.", "", nullptr};
const char *const kHelpTrunk2[] = {"  Trunk board (second model): set the I/O port with SW3.", "", nullptr};
const char *const kHelpConf[] = {"  TD-bus board: set the board ID with the rotary switch and join the",
                                 "  TD-bus cable.", "", nullptr};
const char *const kHelpPci[] = {"  PCI board: set the board ID with the rotary switch; the address and",
                                "  interrupt come from the PCI bus.", "", nullptr};
const char *const kNoHelp[] = {nullptr, nullptr};
// Longest fallback text is 51 characters with an eight-digit code, so 96 bytes leave room for the
// terminator.
char no_help_text[96];
}  // namespace

// Kinds may share one text, as 0x27 and 0x800027 do. The end mark here is 0xFFFFFFFF, not 0 as in
// BNrec, and new rows must go before it.
const HelpRow HelpMsg[] = {
    {0x2A0, kHelpDVoice},    {0x27, kHelpCorvel},      {0x200027, kHelpCorvel},  {0x400027, kHelpCorvel},
    {0x800027, kHelpCorvel}, {0x543825C, kHelpEVoice}, {0x1002008, kHelpEVoice}, {0x20158, kHelpHd},
    {0x2120058, kHelpHd},    {0x2100058, kHelpHd},     {0x122008, kHelpHd},      {0x2520058, kHelpHd},
    {0x82120058, kHelpHd2},  {0x82120058, kHelpHd2},   {0x198C00, kHelpStation}, {0x100C00, kHelpSwitch},
    {0xE00, kHelpOldTrunk},  {0x110C00, kHelpTrunk1},  {0x150C00, kHelpTrunk2},  {0x28158, kHelpConf},
    {0x28258, kHelpConf},    {0x80122008, kHelpPci},   {0x2A008, kHelpPci},      {0x22008, kHelpPci},
    {0x26000, kHelpPci},     {0x2A108, kHelpPci},      {0x28358, kHelpPci},      {0xFFFFFFFF, kNoHelp}};

const char *const Interrupt_HelpMsg[] = {"          Interrupts (3,4,5,6,7,9,10,11,12,14,15) only.\n\n", nullptr};

// The caller gets a pointer to static storage and must not free it. A table text stays as it is,
// but a fallback text holds only until the next call that finds no row, which overwrites the same
// buffer.
const char *const *HelpFor(uint32_t code) {
    for (const HelpRow *r = HelpMsg; r->code != 0xFFFFFFFF; ++r)
        if (r->code == code)
            return r->lines;
    // The look-up's fallback: one text naming the kind code.
    static const char *fallback[2];
    // The cast makes the argument match %lX whatever type uint32_t stands for; 0x60008258, which
    // has no row, is shown as 0x60008258.
    std::snprintf(no_help_text, sizeof no_help_text, "There is no help screen for this board\n\n 0x%lX",
                  static_cast<unsigned long>(code));
    // Set after the text is built, in the same nullptr-closed form as the table texts, so callers
    // can treat both alike.
    fallback[0] = no_help_text;
    fallback[1] = nullptr;
    return fallback;
}
