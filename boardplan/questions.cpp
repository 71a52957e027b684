// The question table, the value lists of the text answers and their look-ups.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bp_records.h"

// These tables turn typed answers into numeric codes and codes back into text. GetQuestion finds
// the row for a question id, and that row carries the prompt, the format, the limits, an optional
// value list, the error text and a check function. Where a row has a value list, GetTableValue
// maps an answer to its code and GetTableString maps a code to its text. The scans have no length
// to go by, so each value list ends with a closing row and the question table ends with id 0.
#define END                                                                                                            \
    { 0xFFFF, "" }
const TableEntry EncodingName[] = {{2, "A-LAW"}, {1, "U-LAW"}, END};
// Answers are kept as codes, not positions, so the rows need not be in numeric order. The order
// still counts for abbreviations, since GetTableValue takes the first text that fits: here "N"
// gives 2 and "S" gives 5.
const TableEntry ModtypeName[] = {{1, "RESOURCE"}, {2, "NETWORK"},    {4, "ZKM_NET_DROP"},
                                  {3, "TDBUS"},    {5, "STANDALONE"}, END};
const TableEntry ZKMModtypeName[] = {{1, "RESOURCE"}, {2, "NETWORK"}, {4, "ZKM_NET_DROP"}, END};
const TableEntry HdModtypeName[] = {{3, "TDBUS"}, END};
const TableEntry HdFeModtypeName[] = {{3, "TDBUS"}, END};
// Code 4 reads PN_DROP in this list, but board_section writes ZKM_NET_DROP for it whichever list
// took the answer.
const TableEntry ZKMHdFeModtypeName[] = {{2, "NETWORK"}, {4, "PN_DROP"}, END};
const TableEntry ClocksrcName[] = {{1, "NONE"}, {2, "INDEPENDENT"}, {3, "LOOP"}, {4, "EXPANSION"}, END};
// The shorter lists offer subsets under the same codes as the full ones, so a code taken through
// LqiModtype can be shown through ModtypeName. A new entry must keep one code in every list that
// has it.
const TableEntry LqiModtype[] = {{1, "RESOURCE"}, {2, "NETWORK"}, END};
const TableEntry LqiClocksrc[] = {{1, "NONE"}, {2, "INDEPENDENT"}, {4, "EXPANSION"}, END};
const TableEntry EVoiceZkmClocksrc[] = {{2, "INDEPENDENT"}, {4, "EXPANSION"}, END};
const TableEntry FullZkmClocksrc[] = {{2, "INDEPENDENT"}, {4, "EXPANSION"}, {3, "LOOP"}, END};
const TableEntry EVoiceModtype[] = {{3, "TDBUS"}, {5, "STANDALONE"}, END};
const TableEntry ZKMEVoiceModtype[] = {{3, "TDBUS"}, {5, "STANDALONE"}, END};
const TableEntry XLINKClkModetype[] = {{1, "MASTER"}, {3, "FALLBACK_MASTER"}, {2, "SLAVE"}, END};
const TableEntry XLINKClkReftype[] = {{1, "INTERNAL"}, {2, "TDBUS"}, {3, "XLINKBUS_CLOCK"}, {4, "EXTERNAL_CLOCK"}, END};
// Each text starts with a digit and " - ", four characters that GetTableValue skips, so both "3"
// and "PBXMT" give 3. New rows need a prefix of the same width.
const TableEntry PBXTypeName[] = {
    {1, "1 - PBXAV"}, {2, "2 - PBXNT"}, {3, "3 - PBXMT"}, {4, "4 - PBXSI"}, {5, "5 - PBXNE"},
    {6, "6 - PBXRO"}, {7, "7 - PBXLU"}, {8, "8 - PBXTO"}, {9, "9 - PBXPA"}, END};
#undef END

const char kUseRowError[] = "";

namespace {
const TableEntry *L(const TableEntry *list) { return list; }
}  // namespace

// The limits in a row form one plain range, 2 to 15 or 2 to 9, while the permitted interrupts have
// gaps such as 8. These rows therefore name a check function as well.
#define IRQ_A "Interrupts 2/9, 3-7, 10, 11, 12, 14 or 15 only."
#define IRQ_B "Interrupts 2/9, 3, 4, 5, 6 or 7 only."
#define PORT_E "Invalid I/O port address specified"
#define ID_E "Board ID out of range."
#define SPAN_E "Memory address out of range (80000 - F8000)."
#define MOD_E "Invalid module type"
#define CLK_E "Invalid clock source"
// Ids are bit masks over the board code, and extra bits pick a variant of the same question: 0x20
// allows an IRQ up to 15, while 0x220 stops at 9. Rows with a value list leave both limits at 0.
const Question Prec[] = {
    {0x400, "IRQ level", "%ld", 2, nullptr, 15, IRQ_A, chk_net_irq},
    {0x600, "IRQ level", "%ld", 2, nullptr, 9, IRQ_B, chk_net_irq},
    {0x20, "IRQ level", "%ld", 2, nullptr, 15, IRQ_A, chk_hw_irq},
    {0x220, "IRQ level", "%ld", 2, nullptr, 9, IRQ_B, chk_hw_irq},
    {0x40, "selected IRQ level", "%ld", 2, nullptr, 15, IRQ_A, chk_qlx_irq},
    {0x240, "selected IRQ level", "%ld", 2, nullptr, 12, "Interrupts 2, 3, 4, 5, 7, 10, 11 or 12 only.",
     chk_evoice_irq},
    {0x1000, "Micro Channel slot number", "%ld", 0, nullptr, 7, "Invalid Micro Channel slot specified", nullptr},
    {0x1, "I/O port address", "%lx", 0x100, nullptr, 0x3FC, PORT_E, chk_port},
    {0x800, "I/O port address", "%lx", 0x100, nullptr, 0x3F8, PORT_E, chk_net_port},
    {0x8, "board ID (0 - 1F)", "%lx", 0, nullptr, 0x1F, ID_E, chk_qlx_id},
    {0x108, "board ID (0 - F)", "%lx", 0, nullptr, 0xF, ID_E, chk_qlx_id},
    {0x2000008, "board ID (0 - F)", "%lx", 0, nullptr, 0xF, ID_E, chk_qlx_id},
    {0x80, "memory address", "%lx", 0xA0000, nullptr, 0xDE000, "Memory address out of range (A0000 - DE000).",
     chk_fixed_addr},
    {0x2, "memory address", "%lx", 0xA0000, nullptr, 0xEA000, "Memory address out of range (A0000 - EA000).",
     chk_corvel_addr},
    {0x10, "memory address", "%lx", 0x80000, nullptr, 0xFE000, "Memory address out of range (80000 - FE000).",
     chk_evoice_addr},
    {0x110, "memory address", "%lx", 0x80000, nullptr, 0xF8000, SPAN_E, chk_span_addr},
    {0x2000010, "memory address", "%lx", 0x80000, nullptr, 0xF8000, SPAN_E, chk_span_addr},
    {0x4, "base time slot", "%ld", 0, nullptr, 30, "Time slot assignment must be between 0 and 30.", nullptr},
    {0x4000000, "number of timeslots on ZKM", "%ld", 24, nullptr, 32, "Number of timeslots must be 24 or 32.",
     chk_zkm_slots},
    {0x20000, "type of encoding", "%s", 0, L(EncodingName), 0, "Encoding must be u-Law or A-Law", nullptr},
    {0x800000, "Enter the number of channels", "%ld", 2, nullptr, 8, "Number of TTS channels must be 2, 4, or 8.",
     nullptr},
    {0x4000, "PBX Type", "%s ", 0, L(PBXTypeName), 0, "Invalid PBX Type", nullptr},
    {0x8000, "module type", "%s", 0, L(ModtypeName), 0, MOD_E, nullptr},
    {0x8008000, "module type", "%s", 0, L(ZKMModtypeName), 0, MOD_E, nullptr},
    {0x8100, "module type", "%s", 0, L(HdModtypeName), 0, MOD_E, nullptr},
    {0x2008000, "module type", "%s", 0, L(HdFeModtypeName), 0, MOD_E, nullptr},
    {0xA008000, "module type", "%s", 0, L(ZKMHdFeModtypeName), 0, MOD_E, nullptr},
    {0x8088000, "module type", "%s", 0, L(LqiModtype), 0, MOD_E, nullptr},
    {0x1008000, "module type", "%s", 0, L(EVoiceModtype), 0, MOD_E, nullptr},
    {0x9008000, "module type", "%s", 0, L(ZKMEVoiceModtype), 0, MOD_E, nullptr},
    {0x10000, "clock source", "%s", 0, L(FullZkmClocksrc), 0, CLK_E, nullptr},
    {0x90000, "clock source", "%s", 0, L(LqiClocksrc), 0, CLK_E, nullptr},
    {0x410000, "clock source", "%s", 0, L(LqiClocksrc), 0, CLK_E, nullptr},
    {0x8410000, "clock source", "%s", 0, L(EVoiceZkmClocksrc), 0, CLK_E, nullptr},
    {0x2410000, "clock source", "%s", 0, L(LqiClocksrc), 0, CLK_E, nullptr},
    {0x2010000, "clock source", "%s", 0, L(FullZkmClocksrc), 0, CLK_E, nullptr},
    {0x200000, "Is an analog frontend used with", "%c", 0, nullptr, 0, "Must be 'y' or 'n'.", nullptr},
    {0x20000000, "XLINK clock mode", "%s", 0, L(XLINKClkModetype), 0, "Invalid XLINK clock mode", nullptr},
    {0x40000000, "XLINK clock reference", "%s", 0, L(XLINKClkReftype), 0, "Invalid XLINK clock reference", nullptr},
    {0, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr}};

// Compares the whole id, not single bits, so 0x8000 and 0x8008000 find different rows. Id 0 and
// unknown ids give null, which has to be tested before the row is used.
const Question *GetQuestion(uint32_t id) {
    for (const Question *q = Prec; q->id; ++q)
        if (q->id == id)
            return q;
    return nullptr;
}

// Looks only at the letter after the percent sign, so "%s " with its trailing blank counts as text
// and "%c" does not. Do not pass the closing row, whose format is null.
bool IsTextQuestion(const Question *q) { return q->format[1] == 's'; }

// A leading digit selects by code and a leading letter by the start of the text. Anything else, an
// empty answer included, gives kTableEnd.
uint32_t GetTableValue(const TableEntry *list, const char *answer) {
    const unsigned char first = static_cast<unsigned char>(answer[0]);
    if (std::isdigit(first)) {
        // Decimal, bounded: a long run of digits names no entry.
        char *end = nullptr;
        // Parsing stops at the first character that is not a digit, so "3x" counts as 3. A number
        // too long for the type becomes its largest value, far above the codes in these lists.
        const unsigned long long v = std::strtoull(answer, &end, 10);
        for (const TableEntry *e = list; e->id != kTableEnd; ++e)
            if (v == e->id)
                return e->id;
        return kTableEnd;
    }
    if (!std::isalpha(first))
        return kTableEnd;
    const size_t n = std::strlen(answer);
    // The comparison is case-sensitive and the first fit wins: "PBXN" gives 2 for PBXNT and never
    // gets as far as PBXNE at 5.
    for (const TableEntry *e = list; e->id != kTableEnd; ++e) {
        const char *text = e->text;
        if (std::isdigit(static_cast<unsigned char>(text[0])))
            text = std::strlen(text) >= 4 ? text + 4 : text + std::strlen(text);
        if (std::strlen(text) >= n && std::strncmp(answer, text, n) == 0)
            return e->id;
    }
    return kTableEnd;
}

// An unknown code gives the closing row's own text rather than null, so the result can go straight
// into a "%s" format.
const char *GetTableString(const TableEntry *list, uint32_t code) {
    const TableEntry *e = list;
    for (; e->id != kTableEnd; ++e)
        if (e->id == code)
            return e->text;
    return e->text;
}
